/**
 * Projects and routines: reads, validated and undoable changes, the state machine, the Inbox and
 * the project narrative with its version check.
 */
import { z } from 'zod';
import {
  captureNow,
  LOCAL_USER_ID,
  mutate,
  query,
  systemMutate,
  uuidv7,
  type MutateResult,
  type Operation,
  type Row,
  type SqlParam,
  type UndoEntry,
} from '../data';
import { captureAnalyticsEvent } from '../services/analytics';
import { getNow } from '../services/clock';
import { normalizeHostError } from '../bridge/host-error';
import { positionAfterAll } from './positions';
import { updateProjectIndex } from './search';
import { updateTask } from './task-editing';
import { countTaskDescendants } from './task-reads';
import { undoStore } from './undo-store';

export type ProjectStatus = 'active' | 'shelved' | 'invisible' | 'completed';
export type ProjectType = 'standard' | 'routine';

export interface Project extends Row {
  id: string;
  user_id: string;
  domain_id: string | null;
  name: string;
  description: string | null;
  status: ProjectStatus;
  is_inbox: number;
  position: string;
  completed_at: string | null;
  project_type: ProjectType;
  include_progress_task: number;
  status_md: string | null;
  status_md_updated_at: string | null;
  planning_enabled: number;
  planning_task_count: number;
  planning_time_allocation: number | null;
  planning_mode: string;
  created_at: string;
  updated_at: string;
  deleted_at: string | null;
}

export const PROJECT_STATUSES: readonly ProjectStatus[] = ['active', 'shelved', 'invisible', 'completed'];

export const PROJECT_STATE_TRANSITIONS: Readonly<Record<ProjectStatus, readonly ProjectStatus[]>> = {
  active: ['shelved', 'invisible', 'completed'],
  shelved: ['active', 'invisible'],
  invisible: ['active', 'shelved'],
  completed: ['active'],
};

const projectFields = {
  name: z.string().min(1),
  description: z.string().nullable().optional(),
  domain_id: z.string().nullable().optional(),
  project_type: z.enum(['standard', 'routine']).optional(),
  include_progress_task: z.union([z.literal(0), z.literal(1)]).optional(),
};

export const createProjectSchema = z.object(projectFields);
export const updateProjectSchema = z.object({ ...projectFields, name: projectFields.name.optional() });

export type CreateProjectInput = z.infer<typeof createProjectSchema>;
export type ProjectChanges = z.infer<typeof updateProjectSchema>;

const UPDATABLE_COLUMNS = ['name', 'description', 'domain_id', 'project_type', 'include_progress_task'] as const;

export interface ProjectInfo {
  name: string;
  color: string | null;
  initials: string;
}

export interface ProjectStatusValue {
  value: string | null;
  version: string | null;
}

export async function getProject(id: string): Promise<Project | null> {
  const [row] = await query<Project>('projects.select_projects', [id]);
  return row ?? null;
}

export function getVisibleProjects(): Promise<Project[]> {
  return query<Project>('projects.select_projects_2', [LOCAL_USER_ID]);
}

export function getProjectsByStatus(status: ProjectStatus): Promise<Project[]> {
  return query<Project>('projects.select_projects_3', [LOCAL_USER_ID, status]);
}

export function getLandingPageProjects(options: {
  projectType: ProjectType;
  includeShelved?: boolean;
  includeCompleted?: boolean;
  includeInvisible?: boolean;
}): Promise<Project[]> {
  const statuses: ProjectStatus[] = ['active'];
  if (options.includeShelved) statuses.push('shelved');
  if (options.includeCompleted) statuses.push('completed');
  if (options.includeInvisible) statuses.push('invisible');
  return query<Project>('projects.select_projects_4', [LOCAL_USER_ID, options.projectType, ...statuses]);
}

export async function hasAnyProjectsOfType(type: ProjectType): Promise<boolean> {
  const rows = await query('projects.select_projects_5', [LOCAL_USER_ID, type]);
  return rows.length > 0;
}

export async function getProjectTaskCount(projectId: string): Promise<number> {
  const [row] = await query<{ count: number }>('projects.select_tasks', [projectId]);
  return row ? Number(row.count) : 0;
}

export function recallFromInvisible(): Promise<Project[]> {
  return query<Project>('projects.select_projects_9', [LOCAL_USER_ID]);
}

export async function getInboxProject(): Promise<Project | null> {
  const [row] = await query<Project>('projects.select_projects_10', [LOCAL_USER_ID]);
  return row ?? null;
}

export function projectInitials(name: string): string {
  return name
    .split(/\s+/)
    .filter((word) => word !== '')
    .map((word) => (Array.from(word)[0] ?? '').toUpperCase())
    .join('')
    .slice(0, 2);
}

export async function getProjectInfoBatch(ids: readonly string[]): Promise<Map<string, ProjectInfo>> {
  const info = new Map<string, ProjectInfo>();
  if (ids.length === 0) return info;
  const rows = await query<{ id: string; name: string; color: string | null }>('projects.select_projects_7', [...ids]);
  for (const row of rows) info.set(row.id, { name: row.name, color: row.color ?? null, initials: projectInitials(row.name) });
  return info;
}

export async function loadProjectStatus(projectId: string): Promise<ProjectStatusValue> {
  const [row] = await query<{ status_md: string | null; status_md_updated_at: string | null }>(
    'projects.select_projects_8',
    [projectId, LOCAL_USER_ID],
  );
  if (!row) throw new Error('Project not found');
  return { value: row.status_md, version: row.status_md_updated_at };
}

/** Every live project, invisible ones included, so a new key sorts after all of them. */
export async function livePositions(): Promise<string[]> {
  const [visible, invisible] = await Promise.all([getVisibleProjects(), recallFromInvisible()]);
  return [...visible, ...invisible].map((p) => p.position);
}

export async function initializeInboxProject(): Promise<void> {
  if (await getInboxProject()) return;
  await systemMutate('projects.insert_into_projects_2', [uuidv7(), LOCAL_USER_ID, 'Inbox', 'active', 1, 'a0']);
}

/** The insert of a new project's row, once its place among the projects is known. */
export function newProjectInsert(id: string, project: CreateProjectInput, position: string): Operation {
  return {
    operationId: 'projects.insert_into_projects',
    params: [id, LOCAL_USER_ID, project.domain_id ?? null, project.name, project.description ?? null, position, project.project_type ?? 'standard'],
  };
}

export async function createProject(input: CreateProjectInput): Promise<MutateResult<Project>> {
  const id = uuidv7();
  const position = positionAfterAll(await livePositions());
  const result = await mutate({
    schema: createProjectSchema,
    data: input,
    label: `Created ${input.name}`,
    entityType: 'project',
    entityId: id,
    toastClass: 'add',
    async perform(checked, db) {
      const insert = newProjectInsert(id, checked, position);
      await db.execute(insert.operationId, insert.params);
      const [row] = await db.select<Project>('projects.select_projects', [id]);
      return {
        result: row as Project,
        reverseOps: [{ operationId: 'projects.update_projects_4', params: [id] }],
        forwardOps: [{ operationId: 'projects.update_projects_5', params: [id] }],
      };
    },
  });
  // Analytics never fails the user's action.
  void captureAnalyticsEvent('project_created').catch(() => {});
  return result;
}

async function storedProject(id: string): Promise<Project> {
  const [row] = await query<Project>('projects.select_projects_6', [id, LOCAL_USER_ID]);
  if (!row) throw new Error('Project not found');
  return row;
}

async function refreshProjectIndex(projectId: string): Promise<void> {
  try {
    await updateProjectIndex(projectId);
  } catch {
    // The index catches up at its next rebuild.
  }
}

export async function updateProject(
  id: string,
  changes: Record<string, unknown>,
): Promise<{ data: undefined; undoEntry: UndoEntry | null }> {
  const project = await storedProject(id);
  if (project.is_inbox === 1 && changes['name'] !== undefined) throw new Error('Inbox project cannot be renamed');
  if (project.is_inbox === 1 && changes['project_type'] !== undefined) {
    throw new Error('Inbox project cannot change project_type');
  }
  const newType = changes['project_type'];
  if (newType !== undefined && newType !== project.project_type && (await getProjectTaskCount(id)) > 0) {
    throw new Error('cannot change project_type on a project with existing tasks (immutable with tasks)');
  }
  const entries = Object.entries(changes).filter(([, value]) => value !== undefined);
  if (entries.length === 0) return { data: undefined, undoEntry: null };
  for (const [key] of entries) {
    if (!(UPDATABLE_COLUMNS as readonly string[]).includes(key)) throw new Error(`Invalid column: ${key}`);
  }
  const setClause = entries.map(([key]) => key).join(',');
  const { data: rowsAffected, undoEntry } = await mutate({
    schema: updateProjectSchema,
    data: Object.fromEntries(entries),
    label: `Updated ${project.name}`,
    entityType: 'project',
    entityId: id,
    toastClass: 'edit',
    async perform(_checked, db) {
      const forward: Operation = {
        operationId: 'projects.update_projects',
        params: [...entries.map(([, value]) => value as SqlParam), id],
        identifiers: { set_clause: setClause },
      };
      const { rowsAffected } = await db.execute(forward.operationId, forward.params, forward.identifiers);
      const reverse: Operation = {
        operationId: 'projects.update_projects',
        params: [...entries.map(([key]) => (project[key] ?? null) as SqlParam), id],
        identifiers: { set_clause: setClause },
      };
      return { result: rowsAffected, reverseOps: [reverse], forwardOps: [forward] };
    },
  });
  if (changes['description'] !== undefined && rowsAffected > 0) await refreshProjectIndex(id);
  return { data: undefined, undoEntry };
}

function stateChange(project: Project, to: ProjectStatus): Promise<MutateResult<undefined>> {
  return mutate({
    schema: z.object({ status: z.enum(['active', 'shelved', 'invisible', 'completed']) }),
    data: { status: to },
    label: `${project.name} → ${to}`,
    entityType: 'project',
    entityId: project.id,
    toastClass: 'remove',
    async perform(_checked, db) {
      const completedAt = to === 'completed' ? await captureNow(db) : null;
      const forward: Operation = { operationId: 'projects.update_projects_6', params: [to, completedAt, project.id] };
      await db.execute(forward.operationId, forward.params);
      return {
        result: undefined,
        reverseOps: [{ operationId: 'projects.update_projects_6', params: [project.status, project.completed_at, project.id] }],
        forwardOps: [forward],
      };
    },
  });
}

async function projectForStateChange(id: string): Promise<Project> {
  const project = await storedProject(id);
  if (project.is_inbox === 1) throw new Error('Inbox project state cannot be changed');
  return project;
}

export async function changeProjectState(id: string, to: ProjectStatus): Promise<MutateResult<undefined>> {
  const project = await projectForStateChange(id);
  if (!PROJECT_STATE_TRANSITIONS[project.status]?.includes(to)) {
    throw new Error(`Cannot transition from ${project.status} to ${to}`);
  }
  return stateChange(project, to);
}

export async function setProjectStateUnrestricted(
  id: string,
  to: ProjectStatus,
): Promise<{ data: undefined; undoEntry: UndoEntry | null }> {
  const project = await projectForStateChange(id);
  if (project.status === to) return { data: undefined, undoEntry: null };
  return stateChange(project, to);
}

export async function updateProjectStatus(
  id: string,
  statusMd: string | null,
  lastKnownUpdatedAt: string | null,
): Promise<{ rowsAffected: number; newUpdatedAt: string | null; undoEntry: UndoEntry | null }> {
  const before = await loadProjectStatus(id);
  const version = getNow().toISOString();
  const { data, undoEntry } = await mutate({
    schema: z.object({ id: z.string(), statusMd: z.string().nullable(), lastKnownUpdatedAt: z.string().nullable() }),
    data: { id, statusMd, lastKnownUpdatedAt },
    label: 'Updated project notes',
    entityType: 'project',
    entityId: id,
    toastClass: 'edit',
    async perform(checked, db) {
      const { rowsAffected } = await db.execute('projects.update_projects_2', [
        checked.statusMd,
        version,
        id,
        checked.lastKnownUpdatedAt,
      ]);
      return {
        result: { rowsAffected, newUpdatedAt: rowsAffected > 0 ? version : null },
        reverseOps: [{ operationId: 'projects.update_projects_7', params: [before.value, before.version, id] }],
        forwardOps: [{ operationId: 'projects.update_projects_7', params: [checked.statusMd, version, id] }],
      };
    },
  });
  if (data.rowsAffected === 0) return { ...data, undoEntry: null };
  await refreshProjectIndex(id);
  return { ...data, undoEntry };
}

export async function deleteProject(id: string): Promise<MutateResult<void>> {
  const project = await storedProject(id);
  if (project.is_inbox === 1) throw new Error('Inbox project cannot be deleted');
  // Removing the project without its tasks would leave them live under a removed project.
  let taskIds: string[];
  try {
    taskIds = (await query<{ id: string }>('projects.select_tasks_2', [id])).map((row) => row.id);
  } catch (error) {
    throw new Error(`Could not list the tasks of ${project.name}, so nothing was removed: ${normalizeHostError(error).message}`);
  }
  return mutate({
    schema: z.object({ id: z.string() }),
    data: { id },
    label: `Removed ${project.name}`,
    entityType: 'project',
    entityId: id,
    toastClass: 'remove',
    async perform(_checked, db) {
      const now = await captureNow(db);
      const forwardOps: Operation[] = [
        { operationId: 'projects.update_projects_3', params: [now, id] },
        ...taskIds.map((taskId): Operation => ({ operationId: 'projects.update_tasks', params: [now, taskId] })),
      ];
      for (const op of forwardOps) await db.execute(op.operationId, op.params);
      return {
        result: undefined,
        reverseOps: [
          { operationId: 'projects.update_projects_5', params: [id] },
          ...taskIds.map((taskId): Operation => ({ operationId: 'projects.update_tasks_2', params: [taskId] })),
        ],
        forwardOps,
      };
    },
  });
}

export function reparentToastText(title: string, descendants: number, projectName: string): string {
  const subtasks = descendants > 0 ? ` + ${descendants} subtask${descendants === 1 ? '' : 's'}` : '';
  return `Moved "${title}"${subtasks} to "${projectName}"`;
}

/** What a move tells the user, and the Undo that takes back exactly that move. */
export interface ReparentNotice {
  message: string;
  undo(): void;
}

/** Moves a task with its subtasks to another project; the caller offers the returned Undo. */
export async function reparentProject(
  taskId: string,
  taskTitle: string,
  targetProjectId: string,
  options: { pushUndo: (entry: UndoEntry, options?: { suppressToast?: boolean }) => void },
): Promise<ReparentNotice | null> {
  const descendants = await countTaskDescendants(taskId);
  const target = await getProject(targetProjectId);
  const { undoEntry } = await updateTask(taskId, { project_id: targetProjectId });
  if (!undoEntry) return null;
  options.pushUndo(undoEntry, { suppressToast: true });
  return {
    message: reparentToastText(taskTitle, descendants, target?.name ?? 'project'),
    // Undoing whatever is on top by then could take back an unrelated change.
    undo: () => void undoStore.undo(undoEntry.id),
  };
}
