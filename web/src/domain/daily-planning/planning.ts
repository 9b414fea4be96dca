/** The daily planning step: the projects offered, and the plan written onto today's list. */
import { z } from 'zod';
import { captureAnalyticsEvent } from '../../services/analytics';
import { getNow } from '../../services/clock';
import { batch, captureNow, LOCAL_USER_ID, query, systemMutate, uuidv7, type Database, type MutateResult, type Operation, type Row } from '../../data';
import { localDateText, localTimeText } from '../calendar';
import { getPlanningFilterMatches, type QueryFunction } from '../filters';
import { keyAfter, keysBetween } from '../order-keys';
import { getNextRecurrenceDate, safeParseRule } from '../recurrence';
import { isRoutineStalled } from '../routines/chain';
import { isPlaceableToday } from '../routines/placement';
import { isTaskResolved, type Task } from '../task-record';
import { belowFoldOp, readOpenDailyList, readStretchThresholds } from './below-fold';
import { computeStretchCutoff } from './stretch';

export interface PlanningProject extends Row {
  id: string;
  name: string;
  project_type: string;
  planning_enabled: number;
  hasNewTasks: number;
}

export interface ProjectSelection {
  projectId: string;
  enabled: boolean;
  taskCount: number;
}

export interface FilterSelection {
  filterId: string;
  selected: boolean;
}

export async function getPlanningProjects(): Promise<{ yourProjects: PlanningProject[]; otherProjects: PlanningProject[] }> {
  const yourProjects = await query<PlanningProject>('planning.select_projects', [LOCAL_USER_ID]);
  const yours = new Set(yourProjects.map((project) => project.id));
  const all = await query<PlanningProject>('planning.select_projects_2', [LOCAL_USER_ID]);
  return { yourProjects, otherProjects: all.filter((project) => !yours.has(project.id)) };
}

/** Each project's undeleted recurring tasks. */
export async function getPlanningTasksByIds(projectIds: readonly string[]): Promise<Map<string, Task[]>> {
  const byProject = new Map<string, Task[]>();
  if (projectIds.length === 0) return byProject;
  for (const row of await query<Task>('planning.select_tasks_by_ids', [...projectIds])) {
    const list = byProject.get(row.project_id) ?? [];
    list.push(row);
    byProject.set(row.project_id, list);
  }
  return byProject;
}

/** A project's active next actions, those with a place in its flat list first. */
export function getPlanningNextActions(projectId: string, limit: number, queryFunction: QueryFunction = query): Promise<Task[]> {
  return queryFunction<Task>('planning.select_tasks', [projectId, limit]);
}

/** The day a routine's pointer item belongs to, or null when it has no day and no rule. */
export function routinePlanningDay(item: Pick<Task, 'due_date' | 'planned_date' | 'recurrence_rule'>, now: Date, today: string): string | null {
  const dated = item.due_date ?? item.planned_date;
  if (dated) return dated;
  if (item.recurrence_rule === null) return null;
  const rule = safeParseRule(item.recurrence_rule);
  if (!rule || rule.type === 'completion') return today;
  return getNextRecurrenceDate(rule, now, true);
}

interface PlanFlags {
  used_projects: boolean;
  used_routines: boolean;
  used_filters: boolean;
}

/** A write of the plan: run now, replayed by redo, undone by its reverse. */
interface PlanWriter {
  db: Database;
  forwardOps: Operation[];
  reverseOps: Operation[];
  write(op: Operation, reverse?: Operation): Promise<void>;
}

function planWriter(db: Database): PlanWriter {
  const writer: PlanWriter = {
    db,
    forwardOps: [],
    reverseOps: [],
    async write(op, reverse) {
      await db.execute(op.operationId, op.params, op.identifiers);
      writer.forwardOps.push(op);
      if (reverse) writer.reverseOps.push(reverse);
    },
  };
  return writer;
}

/** The write that puts a task at `key` on the daily list, or takes it off with null. */
export const dailyKeyOp = (taskId: string, key: string | null): Operation => ({ operationId: 'planning.update_tasks_2', params: [key, taskId] });

interface Choices {
  ids: string[];
  newcomers: string[];
  progress: { projectId: string; name: string }[];
  /** Adds a task once; true when it was not on the list before. */
  choose(taskId: string): boolean;
}

function choicesFor(onList: ReadonlySet<string>): Choices {
  const chosen = new Set<string>();
  const choices: Choices = {
    ids: [],
    newcomers: [],
    progress: [],
    choose(taskId) {
      if (chosen.has(taskId)) return false;
      chosen.add(taskId);
      choices.ids.push(taskId);
      if (onList.has(taskId)) return false;
      choices.newcomers.push(taskId);
      return true;
    },
  };
  return choices;
}

interface PlanContext {
  writer: PlanWriter;
  choices: Choices;
  flags: PlanFlags;
  now: Date;
  today: string;
  currentTime: string;
}

async function planRoutine(context: PlanContext, projectId: string): Promise<void> {
  const { db } = context.writer;
  const pending = await db.select<{ count: number }>('planning.select_tasks_4', [projectId]);
  if ((pending[0]?.count ?? 0) === 0) return;
  if (isRoutineStalled(await db.select<Task>('planning.select_tasks_5', [projectId]))) return;
  const pointer = (await db.select<Task>('planning.select_tasks_6', [projectId]))[0];
  if (!pointer || isTaskResolved(pointer)) return;
  if (pointer.removed_from_daily_on !== null) {
    await context.writer.write(
      { operationId: 'planning.update_tasks_3', params: [null, pointer.id] },
      { operationId: 'planning.update_tasks_3', params: [pointer.removed_from_daily_on, pointer.id] },
    );
  }
  const day = routinePlanningDay(pointer, context.now, context.today);
  if (day === null) return;
  const entry = { taskId: pointer.id, day, startTime: pointer.start_time, alreadyPlaced: false, removedToday: false };
  if (isPlaceableToday(entry, context.today, context.currentTime) && context.choices.choose(pointer.id)) {
    context.flags.used_routines = true;
  }
}

async function planProject(
  context: PlanContext,
  selection: ProjectSelection,
  project: { name: string | null; include_progress_task: number },
): Promise<void> {
  const withProgress = project.include_progress_task === 1;
  const count = withProgress && selection.taskCount > 0 ? selection.taskCount - 1 : Math.max(0, selection.taskCount);
  const actions = count > 0 ? await getPlanningNextActions(selection.projectId, count, (op, params) => context.writer.db.select(op, params)) : [];
  const name = project.name || 'Project';
  if (actions.length === 0) {
    context.choices.progress.push({ projectId: selection.projectId, name });
    context.flags.used_projects = true;
    return;
  }
  for (const action of actions) if (context.choices.choose(action.id)) context.flags.used_projects = true;
  if (withProgress) {
    context.choices.progress.push({ projectId: selection.projectId, name });
    context.flags.used_projects = true;
  }
}

async function planFilters(context: PlanContext, filters: readonly FilterSelection[]): Promise<void> {
  const { db } = context.writer;
  const ids = filters.map((filter) => filter.filterId);
  const views = await db.select<{ id: string; daily_planning_selected: number }>('planning.select_saved_views_by_ids', ids);
  for (const view of views) {
    context.writer.reverseOps.push({ operationId: 'planning.update_saved_views', params: [view.daily_planning_selected, view.id] });
  }
  for (const filter of filters) {
    await context.writer.write({ operationId: 'planning.update_saved_views', params: [filter.selected ? 1 : 0, filter.filterId] });
  }
  const selected = filters.filter((filter) => filter.selected).map((filter) => filter.filterId);
  const { matchesByFilter } = await getPlanningFilterMatches(selected, (op, params, identifiers) => db.select(op, params, identifiers));
  for (const id of selected) {
    for (const row of matchesByFilter.get(id) ?? []) if (context.choices.choose(row.id)) context.flags.used_filters = true;
  }
}

/** The key after the project's last top-level task, so a progress task sorts last among its siblings. */
async function nextTopLevelKey(db: Database, projectId: string): Promise<string> {
  const rows = await db.select<{ max_position: string | null }>('recurrence.select_tasks_2', [projectId, null]);
  return keyAfter(rows[0]?.max_position ?? null);
}

async function placeChosen(context: PlanContext, onList: ReadonlyMap<string, string | null>): Promise<void> {
  const { writer, choices } = context;
  const createdAt = choices.progress.length > 0 ? await captureNow(writer.db) : null;
  const chosen = new Set(choices.ids);
  for (const [taskId] of onList) if (!chosen.has(taskId)) await writer.write(dailyKeyOp(taskId, null));
  let top: string | null = null;
  for (const taskId of choices.ids) {
    const key = onList.get(taskId);
    if (key !== undefined && key !== null && (top === null || key > top)) top = key;
  }
  const keys = keysBetween(choices.newcomers.length + choices.progress.length, top, null);
  for (const [index, taskId] of choices.newcomers.entries()) {
    await writer.write(dailyKeyOp(taskId, keys[index] as string), dailyKeyOp(taskId, null));
  }
  for (const [offset, entry] of choices.progress.entries()) {
    const id = uuidv7();
    const dailyKey = keys[choices.newcomers.length + offset] as string;
    const treeKey = await nextTopLevelKey(writer.db, entry.projectId);
    await writer.write(
      {
        operationId: 'planning.insert_into_tasks',
        params: [id, LOCAL_USER_ID, entry.projectId, `Work on ${entry.name}`, dailyKey, treeKey, createdAt],
      },
      { operationId: 'planning.delete_from_tasks', params: [id] },
    );
  }
}

async function refreshBelowFold(writer: PlanWriter): Promise<void> {
  const thresholds = await readStretchThresholds(writer.db);
  const flags = await writer.db.select<{ id: string; is_below_fold: number }>('planning.select_tasks_7', [LOCAL_USER_ID]);
  for (const row of flags) writer.reverseOps.push(belowFoldOp(row.id, row.is_below_fold));
  const list = await readOpenDailyList(writer.db);
  const cutoff = computeStretchCutoff(list, thresholds);
  for (const [index, row] of list.entries()) await writer.write(belowFoldOp(row.id, index >= cutoff ? 1 : 0));
}

/**
 * Fills today's list from the chosen projects, routines and saved views. Tasks already on the
 * list that are chosen again keep their place; the others leave it; newcomers and progress tasks
 * go after the last kept one.
 */
export async function applyDailyPlan(
  projects: readonly ProjectSelection[],
  filters: readonly FilterSelection[] = [],
): Promise<MutateResult<undefined>> {
  const flags: PlanFlags = { used_projects: false, used_routines: false, used_filters: false };
  const result = await batch({
    label: 'Planned daily tasks',
    entityType: 'planning',
    entityId: 'daily',
    toastClass: 'remove',
    async perform(db) {
      const now = getNow();
      const writer = planWriter(db);
      const listed = await db.select<{ id: string; daily_position: string | null }>('planning.select_tasks_3', [LOCAL_USER_ID]);
      for (const row of listed) writer.reverseOps.push(dailyKeyOp(row.id, row.daily_position));
      const onList = new Map(listed.map((row) => [row.id, row.daily_position]));
      const context: PlanContext = {
        writer,
        choices: choicesFor(new Set(onList.keys())),
        flags,
        now,
        today: localDateText(now),
        currentTime: localTimeText(now),
      };
      for (const selection of projects) {
        if (!selection.enabled) continue;
        // Taking part in planning is a setting, not part of the plan: undo leaves it.
        await db.execute('planning.update_projects', [selection.projectId]);
        const project = (
          await db.select<{ name: string | null; project_type: string; include_progress_task: number }>('planning.select_projects_3', [
            selection.projectId,
          ])
        )[0];
        if (!project) continue;
        if (project.project_type === 'routine') await planRoutine(context, selection.projectId);
        else await planProject(context, selection, project);
      }
      if (filters.length > 0) await planFilters(context, filters);
      for (const selection of projects) {
        if (!selection.enabled) await db.execute('planning.update_projects_2', [selection.projectId]);
      }
      await placeChosen(context, onList);
      await refreshBelowFold(writer);
      return { result: undefined, reverseOps: writer.reverseOps, forwardOps: writer.forwardOps };
    },
  });
  void captureAnalyticsEvent('daily_list_populated', { ...flags });
  return result;
}

const planningSettingsSchema = z.looseObject({
  planning_task_count: z.int().min(1).max(9).optional(),
  planning_time_allocation: z.int().nullable().optional(),
  planning_mode: z.string().optional(),
  planning_enabled: z.int().min(0).max(1).optional(),
});

const PLANNING_COLUMNS = ['planning_task_count', 'planning_time_allocation', 'planning_mode', 'planning_enabled'];

export type PlanningSettings = z.input<typeof planningSettingsSchema>;

/** Writes a project's planning settings; they are not undoable. */
export async function updatePlanningProject(projectId: string, changes: PlanningSettings): Promise<void> {
  const parsed = planningSettingsSchema.parse(changes) as Record<string, unknown>;
  const kept = Object.entries(parsed).filter(([, value]) => value !== undefined);
  if (kept.length === 0) return;
  for (const [key] of kept) if (!PLANNING_COLUMNS.includes(key)) throw new Error(`Invalid column: ${key}`);
  await systemMutate(
    'planning.update_projects_3',
    [...kept.map(([, value]) => value as string | number | null), projectId],
    { set_clause: kept.map(([key]) => key).join(',') },
  );
}
