/**
 * Structural facts about one task or project for a bug report. The domain modules own the
 * reads; the start-up hands them to the composer.
 */
import type { ReportData } from './report-payload';

type Row = Record<string, unknown>;

export interface SearchResults {
  tasks: { id: string; title: string }[];
  projects: { id: string; title: string }[];
}

export interface ReportReaders {
  getTask(id: string): Promise<Row | null>;
  getProject(id: string): Promise<Row | null>;
  getBlockersForTask(id: string): Promise<Row[]>;
  getDirectTagsForTask(id: string): Promise<Row[]>;
  getDirectChildTasks(id: string): Promise<Row[]>;
  getTasksForProject(id: string): Promise<Row[]>;
  getTagsForProject(id: string): Promise<Row[]>;
  searchTasksAndProjects(query: string): Promise<SearchResults>;
}

function hasValue(value: unknown): boolean {
  return value !== undefined && value !== null && value !== '';
}

function orNull(value: unknown): unknown {
  return value === undefined ? null : value;
}

async function orNone(read: Promise<Row[]>): Promise<Row[]> {
  try {
    return await read;
  } catch {
    return [];
  }
}

function idsOf(rows: Row[], key = 'id'): string[] {
  return rows.map((row) => row[key]).filter((id): id is string => typeof id === 'string');
}

function parseRule(text: unknown): Record<string, unknown> | undefined {
  if (typeof text !== 'string') return undefined;
  try {
    const value: unknown = JSON.parse(text);
    return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : undefined;
  } catch {
    return undefined;
  }
}

export async function buildTaskReportData(readers: ReportReaders, taskId: string): Promise<ReportData | null> {
  const task = await readers.getTask(taskId);
  if (!task) return null;
  const projectId = typeof task.project_id === 'string' ? task.project_id : null;
  const [project, blockers, tags, children] = await Promise.all([
    projectId ? readers.getProject(projectId).catch(() => null) : Promise.resolve(null),
    readers.getBlockersForTask(taskId),
    readers.getDirectTagsForTask(taskId),
    orNone(readers.getDirectChildTasks(taskId)),
  ]);
  const data: ReportData = {};
  for (const key of ['task_id', 'task_type', 'project_id', 'parent_task_id', 'chain_id', 'created_at', 'updated_at']) {
    data[key] = key === 'task_id' ? task.id : task[key];
  }
  for (const key of ['last_generated_date', 'due_date', 'planned_date', 'completion_logged_at']) data[key] = task[key];
  if (task.state !== null && task.state !== undefined) data.state = task.state;
  for (const key of ['routine_task_state', 'next_action_set_by', 'energy_level', 'time_estimate']) data[key] = orNull(task[key]);
  data.is_recurring = task.task_type === 'recurring';
  for (const key of ['is_next_action', 'is_below_fold', 'is_progress', 'is_routine', 'needs_breakdown', 'archived']) {
    data[key] = task[key] === 1;
  }
  data.has_description = hasValue(task.description);
  data.has_waiting_for = hasValue(task.waiting_for);
  data.has_due_date = hasValue(task.due_date);
  data.has_parent = task.parent_task_id !== null && task.parent_task_id !== undefined;
  data.has_blocker = blockers.length > 0;
  data.blocker_count = blockers.length;
  const blockerTaskIds = idsOf(blockers, 'blocker_task_id');
  if (blockerTaskIds.length > 0) data.blocker_task_ids = blockerTaskIds;
  if (blockers.length > 0) data.blocker_types = [...new Set(blockers.map((b) => b.blocker_type))];
  const domainId = project && typeof project.domain_id === 'string' ? project.domain_id : null;
  data.domain_id = domainId;
  data.has_domain = domainId !== null;
  const tagIds = idsOf(tags);
  if (tagIds.length > 0) data.tag_ids = tagIds;
  data.tag_count = tags.length;
  const childIds = idsOf(children);
  if (childIds.length > 0) data.subtask_ids = childIds;
  data.subtask_count = children.length;
  const rule = parseRule(task.recurrence_rule);
  if (rule) data.recurrence_rule = rule;
  return data;
}

export async function buildProjectReportData(readers: ReportReaders, projectId: string): Promise<ReportData | null> {
  const project = await readers.getProject(projectId);
  if (!project) return null;
  const [tasks, tags] = await Promise.all([
    orNone(readers.getTasksForProject(projectId)),
    orNone(readers.getTagsForProject(projectId)),
  ]);
  const domainId = project.domain_id ?? null;
  return {
    project_id: project.id,
    project_type: project.project_type,
    project_status: project.status,
    is_inbox: project.is_inbox === 1,
    include_progress_task: project.include_progress_task === 1,
    domain_id: domainId,
    has_domain: domainId !== null,
    task_count: tasks.length,
    completed_count: tasks.filter((t) => t.state === 'completed' || t.routine_task_state === 'done').length,
    routine_item_count: tasks.filter((t) => t.is_routine === 1).length,
    tag_count: tags.length,
  };
}
