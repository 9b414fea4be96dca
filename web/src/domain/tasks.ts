/**
 * The task record: creation, editing and the reads of the grids, the daily list and the detail
 * page. Every write returns its undo entry; the caller pushes it.
 */
import { z } from 'zod';
import { LOCAL_USER_ID, mutate, query, systemMutate, uuidv7, type MutateResult, type Operation, type SelectOperationName, type SqlParam, type UndoEntry } from '../data';
import { recordAction } from '../services/action-trail';
import { captureAnalyticsEvent } from '../services/analytics';
import { isOrderKey, keyAfter, keysBetween, lastOrderKey } from './order-keys';
import { getNextCompletionDate, safeParseRule, validateAndStampRecurrenceRule } from './recurrence';
import { getRoutineChain } from './routines/chain';
import { ensureRoutineChainNextActionInvariant } from './routines/invariant';
import { indexCreatedTask, updateTaskIndex } from './search';
import { rebalancePositions } from './task-positions';
import { TASK_NOT_FOUND, type ListTask, type Task, type VisibleTask } from './task-record';
import { checkParentForTask } from './task-parents';

export type { ListTask, Task, VisibleTask } from './task-record';
export {
  getWorkflowState,
  projectTypeForTask,
  TASK_NOT_FOUND,
} from './task-record';

export const BOTH_DATES = 'Task cannot have both planned_date and due_date set simultaneously (§REC-27)';
export const CROSS_PROJECT_PARENT =
  'Cannot create task: parent_task_id references a task in a different project (§ROUTINE-PARENT-02 same-project invariant)';
export const CROSS_KIND_MOVE = 'Cannot move a task between a routine and a standard project';

const nullableText = z.string().nullable();
const energy = z.enum(['low', 'medium', 'high']).nullable();
const flag = z.number().int().min(0).max(1);

export const createTaskSchema = z.object({
  title: z.string().min(1),
  project_id: z.string(),
  parent_task_id: nullableText.optional(),
  description: nullableText.optional(),
  task_type: z.enum(['one_off', 'recurring']).optional(),
  recurrence_rule: z.string().max(500).nullable().optional(),
  energy_level: energy.optional(),
  time_estimate: z.number().int().nullable().optional(),
  needs_breakdown: flag.optional(),
  planned_date: nullableText.optional(),
  due_date: nullableText.optional(),
  daily_position: nullableText.optional(),
  chain_id: nullableText.optional(),
});

export type CreateTaskInput = z.input<typeof createTaskSchema>;

export const updateTaskSchema = z.object({
  title: z.string().min(1).optional(),
  description: nullableText.optional(),
  energy_level: energy.optional(),
  time_estimate: z.number().int().nullable().optional(),
  is_next_action: flag.optional(),
  needs_breakdown: flag.optional(),
  waiting_for: nullableText.optional(),
  planned_date: nullableText.optional(),
  due_date: nullableText.optional(),
  project_id: z.string().optional(),
  parent_task_id: nullableText.optional(),
  daily_position: nullableText.optional(),
  task_type: z.enum(['one_off', 'recurring']).optional(),
  recurrence_rule: z.string().max(500).nullable().optional(),
  state: z.enum(['active', 'completed', 'cancelled', 'skipped', 'forgot']).optional(),
  routine_task_state: z.enum(['pending', 'done', 'skipped', 'forgot', 'missed']).nullable().optional(),
  completion_logged_at: nullableText.optional(),
  resolved_date: nullableText.optional(),
  start_time: z
    .string()
    .regex(/^([01]\d|2[0-3]):[0-5]\d:[0-5]\d$/)
    .nullable()
    .optional(),
  removed_from_daily_on: nullableText.optional(),
  next_action_set_by: z.enum(['user', 'system']).optional(),
});

export type TaskChanges = Partial<Record<string, SqlParam | undefined>>;

export const EDITABLE_COLUMNS = [
  'title',
  'description',
  'energy_level',
  'time_estimate',
  'is_next_action',
  'needs_breakdown',
  'waiting_for',
  'planned_date',
  'due_date',
  'project_id',
  'daily_position',
  'flat_position',
  'tree_position',
  'state',
  'completion_logged_at',
  'parent_task_id',
  'task_type',
  'recurrence_rule',
  'chain_id',
  'routine_task_state',
  'next_action_set_by',
  'resolved_date',
  'start_time',
  'removed_from_daily_on',
] as const;

// ---- reads

export async function getTask(id: string): Promise<VisibleTask | null> {
  const rows = await query<VisibleTask>('tasks.select_tasks_visible_4', [id]);
  return rows[0] ?? null;
}

export function getTasksForProject(projectId: string): Promise<VisibleTask[]> {
  return query<VisibleTask>('tasks.select_tasks_visible', [projectId, LOCAL_USER_ID]);
}

/** A project's rows as its list shows them, in backlog order. */
export function getProjectListRows(projectId: string): Promise<ListTask[]> {
  return query<ListTask>('tasks.select_project_list_rows', [projectId, LOCAL_USER_ID]);
}

/** One row as a project's list shows it, to refresh that row alone after a write to it. */
export async function getProjectListRow(id: string): Promise<ListTask | null> {
  const rows = await query<ListTask>('tasks.select_project_list_row', [id]);
  return rows[0] ?? null;
}

export function getNextActionsForProject(projectId: string, limit = 5): Promise<VisibleTask[]> {
  return query<VisibleTask>('tasks.select_tasks_visible_2', [projectId, LOCAL_USER_ID, limit]);
}

async function countOf(operation: SelectOperationName, params: SqlParam[]): Promise<number> {
  const rows = await query<{ count: number }>(operation, params);
  return Number(rows[0]?.count ?? 0);
}

export function countNextActionsForProject(projectId: string): Promise<number> {
  return countOf('tasks.select_tasks_visible_count', [projectId, LOCAL_USER_ID]);
}

export function getTasksForDailyView(): Promise<VisibleTask[]> {
  return query<VisibleTask>('tasks.select_tasks_visible_3', [LOCAL_USER_ID]);
}

export function getDailyMembershipCount(): Promise<number> {
  return countOf('tasks.select_tasks_visible_count_2', [LOCAL_USER_ID]);
}

export async function getLastDailyPosition(): Promise<string | null> {
  const rows = await query<{ max_position: string | null }>('tasks.select_tasks_10');
  return rows[0]?.max_position ?? null;
}

export function getDirectChildTasks(parentId: string): Promise<VisibleTask[]> {
  return query<VisibleTask>('tasks.select_tasks_visible_5', [parentId]);
}

export async function getDistinctTimeEstimates(): Promise<number[]> {
  const rows = await query<{ time_estimate: number }>('tasks.select_tasks_distinct_time_estimate');
  return rows.map((row) => Number(row.time_estimate));
}

export function countTaskDescendants(id: string): Promise<number> {
  return countOf('tasks.select_tasks_descendant_count', [id]);
}

export async function prepareCascadeOp(id: string): Promise<{ parentId: string; descendantCount: number }> {
  return { parentId: id, descendantCount: await countTaskDescendants(id) };
}

/** The whole row by id, deleted or not. */
export async function readTaskRow(id: string): Promise<Task | null> {
  const rows = await query<Task>('tasks.select_tasks_7', [id, LOCAL_USER_ID]);
  return rows[0] ?? null;
}

async function projectType(projectId: string): Promise<string> {
  const rows = await query<{ project_type: string | null }>('tasks.select_projects', [projectId]);
  return rows[0]?.project_type ?? 'standard';
}

async function maxKey(operation: SelectOperationName, params: SqlParam[]): Promise<string | null> {
  const rows = await query<{ max_position: string | null }>(operation, params);
  return rows[0]?.max_position ?? null;
}

// ---- creation

type NewTaskPlace = {
  tree_max: string | null;
  flat_max: string | null;
  project_type: string;
  routine_chain_id: string | null;
  parent_found: number;
  parent_project_id: string | null;
  inherit_tags: number;
};

/**
 * The key after the greatest of a run. A key that does not parse (another program's or a hand
 * edit's) counts as missing, so the new row goes after the last one that does.
 */
async function keyAfterLastValid(
  greatest: string | null,
  column: 'tree_position' | 'flat_position',
  params: SqlParam[],
): Promise<string> {
  if (greatest === null || isOrderKey(greatest)) return keyAfter(greatest);
  const run = column === 'tree_position' ? 'tasks.select_tasks_rebalance_tree' : 'tasks.select_tasks_rebalance_flat';
  const rows = await query<Record<typeof column, string | null>>(run, params);
  return keyAfter(lastOrderKey(rows.map((row) => row[column])));
}

// Every read a creation needs before it writes is one round to the host, not one each.
async function readNewTaskPlace(projectId: string | null, parentId: string | null): Promise<NewTaskPlace> {
  const [place] = await query<NewTaskPlace>('tasks.select_new_task_place', [
    projectId,
    parentId,
    projectId,
    projectId,
    projectId,
    projectId,
    parentId,
    parentId,
  ]);
  if (!place) throw new Error('tasks.select_new_task_place returned no row');
  return place;
}

async function inheritParentTags(taskId: string, tags: { tag_id: string }[]): Promise<void> {
  try {
    for (const tag of tags) await systemMutate('tasks.insert_into_task_tags', [taskId, tag.tag_id]);
  } catch {
    // Inherited tags are a convenience; the task stands without them.
  }
}

/** How a new task starts out: a standard task or a routine item. */
export interface NewTaskLifecycle {
  state: string | null;
  routine_task_state: string | null;
  is_next_action: number;
  task_type: string;
  chain_id: string | null;
}

/** A standard project's new task, as creation makes it without a rule or chain of its own. */
export const NEW_STANDARD_TASK: NewTaskLifecycle = {
  state: 'active',
  routine_task_state: null,
  is_next_action: 1,
  task_type: 'one_off',
  chain_id: null,
};

export interface NewTaskRow {
  id: string;
  task: Omit<z.output<typeof createTaskSchema>, 'parent_task_id' | 'task_type' | 'recurrence_rule' | 'chain_id'>;
  parentId: string | null;
  lifecycle: NewTaskLifecycle;
  rule: string | null;
  treePosition: string;
  flatPosition: string;
}

/** The insert of a new task's row, once its place in the project is known. */
export function newTaskInsert({ id, task, parentId, lifecycle, rule, treePosition, flatPosition }: NewTaskRow): Operation {
  return {
    operationId: 'tasks.insert_into_tasks',
    params: [
      id,
      LOCAL_USER_ID,
      task.project_id,
      parentId,
      task.title,
      task.description ?? null,
      lifecycle.state,
      null,
      lifecycle.task_type,
      rule,
      task.energy_level ?? null,
      task.time_estimate ?? null,
      lifecycle.is_next_action,
      task.needs_breakdown ?? 0,
      task.planned_date ?? null,
      task.due_date ?? null,
      task.daily_position ?? null,
      treePosition,
      flatPosition,
      lifecycle.chain_id,
      lifecycle.routine_task_state,
    ],
  };
}

export async function createTask(input: CreateTaskInput): Promise<MutateResult<Task>> {
  // The rules of the record come before the field checks, so a caller learns the rule it broke.
  if (input.planned_date && input.due_date) throw new Error(BOTH_DATES);
  const id = uuidv7();
  const parentId = input.parent_task_id ?? null;
  const projectId = typeof input.project_id === 'string' ? input.project_id : null;
  const place = await readNewTaskPlace(projectId, parentId);
  if (parentId !== null) {
    if (!place.parent_found) throw new Error(`Parent task ${parentId} not found (cannot create task with non-existent parent)`);
    if (place.parent_project_id !== input.project_id) throw new Error(CROSS_PROJECT_PARENT);
  }
  const checked = createTaskSchema.parse(input);
  const [treePosition, flatPosition] = await Promise.all([
    keyAfterLastValid(place.tree_max, 'tree_position', [projectId, parentId]),
    keyAfterLastValid(place.flat_max, 'flat_position', [projectId]),
  ]);
  const routine = place.project_type === 'routine';
  const lifecycle = routine
    ? {
        state: null,
        routine_task_state: 'pending',
        is_next_action: 0,
        task_type: 'recurring',
        chain_id: place.routine_chain_id ?? checked.chain_id ?? id,
      }
    : { ...NEW_STANDARD_TASK, task_type: checked.task_type ?? 'one_off', chain_id: checked.chain_id ?? null };
  const rule = checked.recurrence_rule
    ? validateAndStampRecurrenceRule(checked.recurrence_rule, routine)
    : (checked.recurrence_rule ?? null);

  const inheritTagsFrom = parentId !== null && Number(place.inherit_tags) === 1 ? parentId : null;
  const inherited = { tags: [] as { tag_id: string }[] };
  const result = await mutate({
    schema: createTaskSchema,
    data: checked,
    label: `Added ${checked.title}`,
    entityType: 'task',
    entityId: id,
    toastClass: 'add',
    async perform(task, db) {
      const insert = newTaskInsert({ id, task, parentId, lifecycle, rule, treePosition, flatPosition });
      await db.execute(insert.operationId, insert.params);
      // The entry goes out beside the read back, not after it: a new row has no blockers and no
      // waiting-for text, so what was inserted is its whole document. The parent's tags are read in
      // the same round; they are written after the entry, outside it.
      const [[row], , tags] = await Promise.all([
        db.select<Task>('tasks.select_tasks_6', [id]),
        indexCreatedTask(db, { id, title: task.title, waiting_for: null, description: task.description ?? null }).catch(
          () => {},
        ),
        inheritTagsFrom === null
          ? null
          : db.select<{ tag_id: string }>('tasks.select_task_tags', [inheritTagsFrom]).catch(() => null),
      ]);
      inherited.tags = tags ?? [];
      return {
        result: row as Task,
        reverseOps: [{ operationId: 'tasks.update_tasks_7', params: [id] }],
        forwardOps: [{ operationId: 'tasks.update_tasks_8', params: [id] }],
      };
    },
  });

  if (routine && lifecycle.chain_id) await ensureRoutineChainNextActionInvariant(lifecycle.chain_id);
  if (inherited.tags.length > 0) await inheritParentTags(id, inherited.tags);
  recordAction('created_task');
  void captureAnalyticsEvent('task_created');
  return result;
}

// ---- editing

function checkLifecycle(changes: TaskChanges, type: string): void {
  const state = changes['state'];
  const routineState = changes['routine_task_state'];
  if ((state === 'skipped' || state === 'forgot') && type !== 'routine') {
    throw new Error(`Invalid state '${state}' for non-routine project (only valid on routine-typed projects)`);
  }
  if (state === 'cancelled' && type !== 'standard') {
    throw new Error(`Invalid state '${state}' for routine project (cancelled is standard-only)`);
  }
  // A routine item keeps its lifecycle in routine_task_state, a standard task in state.
  if (state !== undefined && state !== null && type === 'routine') {
    throw new Error(`Invalid state '${state}' for routine project (routine items use routine_task_state)`);
  }
  if (routineState !== undefined && routineState !== null && type !== 'routine') {
    throw new Error(
      `Invalid routine_task_state '${routineState}' for non-routine project (only valid on routine-typed projects)`,
    );
  }
}

interface MovePlan {
  taskKeys: { flat_position: string; tree_position: string };
  descendants: { id: string; project_id: string; flat_position: string | null; tree_position: string | null; keys: [string, string] }[];
}

async function planProjectMove(row: Task, destination: string): Promise<MovePlan> {
  const descendants = await query<{
    id: string;
    project_id: string;
    flat_position: string | null;
    tree_position: string | null;
  }>('tasks.select_tasks_reparent_descendants', [row.id]);
  const moved = [row.id, ...descendants.map((d) => d.id)];
  const flatMax = await maxKey('tasks.select_tasks_max_flat_position', [destination, ...moved]);
  const treeMax = await maxKey('tasks.select_tasks_max_tree_position', [destination, ...moved]);
  const flatKeys = keysBetween(moved.length, flatMax, null);
  const treeKeys = keysBetween(moved.length, treeMax, null);
  return {
    taskKeys: { flat_position: flatKeys[0] as string, tree_position: treeKeys[0] as string },
    descendants: descendants.map((d, index) => ({
      ...d,
      keys: [flatKeys[index + 1] as string, treeKeys[index + 1] as string],
    })),
  };
}

interface SuccessorRedate {
  pointerId: string;
  column: 'due_date' | 'planned_date';
  oldDate: string | null;
  newDate: string;
}

function localNoon(date: string): Date {
  const [year, month, day] = date.split('-').map(Number);
  return new Date(year ?? 1970, (month ?? 1) - 1, day ?? 1, 12);
}

async function planSuccessorRedate(row: Task, resolvedDate: string | null): Promise<SuccessorRedate | null> {
  if (resolvedDate === null) return null;
  const chain = await getRoutineChain(row.project_id);
  const pointerIndex = chain.findIndex((item) => item.is_next_action === 1);
  if (pointerIndex < 1 || chain[pointerIndex - 1]?.id !== row.id) return null;
  const pointer = chain[pointerIndex] as Task;
  const rule = safeParseRule(pointer.recurrence_rule);
  if (!rule || rule.type !== 'completion') return null;
  const newDate = getNextCompletionDate(rule, localNoon(resolvedDate));
  if (newDate === null) return null;
  const column = pointer.due_date ? 'due_date' : 'planned_date';
  return { pointerId: pointer.id, column, oldDate: pointer[column], newDate };
}

/** Applies changes to one task; a null entry when nothing changes. */
export async function updateTask(id: string, changes: TaskChanges): Promise<{ data: undefined; undoEntry: UndoEntry | null }> {
  const row = await readTaskRow(id);
  if (!row) throw new Error(TASK_NOT_FOUND);
  const given: TaskChanges = { ...changes };
  for (const column of Object.keys(given)) {
    if (given[column] !== undefined && !(EDITABLE_COLUMNS as readonly string[]).includes(column)) {
      throw new Error(`Invalid column: ${column}`);
    }
  }
  const work: TaskChanges = { ...given };
  const currentType = await projectType(row.project_id);
  let destinationType = currentType;
  let move: MovePlan | null = null;
  const destination = typeof work['project_id'] === 'string' ? work['project_id'] : row.project_id;
  if (destination !== row.project_id) {
    destinationType = await projectType(destination);
    if (destinationType !== currentType) throw new Error(CROSS_KIND_MOVE);
    move = await planProjectMove(row, destination);
    work['flat_position'] = move.taskKeys.flat_position;
    work['tree_position'] = move.taskKeys.tree_position;
    // A parent always lies in the same project: without a new parent the task leaves its old one.
    if (work['parent_task_id'] === undefined && row.parent_task_id !== null) work['parent_task_id'] = null;
  }
  const newParent = work['parent_task_id'];
  if (typeof newParent === 'string' && newParent !== row.parent_task_id) {
    await checkParentForTask(row, newParent, destination);
  } else if (typeof newParent === 'string' && move) {
    await checkParentForTask(row, newParent, destination);
  }

  const effective = (column: 'planned_date' | 'due_date') => (work[column] !== undefined ? work[column] : row[column]);
  if (effective('planned_date') && effective('due_date')) throw new Error(BOTH_DATES);

  const rule = work['recurrence_rule'];
  if (typeof rule === 'string' && rule !== '') {
    work['recurrence_rule'] = validateAndStampRecurrenceRule(rule, destinationType === 'routine');
  }
  checkLifecycle(work, destinationType);

  const columns = Object.keys(work).filter((column) => work[column] !== undefined);
  if (columns.length === 0) return { data: undefined, undoEntry: null };

  const redate =
    columns.includes('resolved_date') && row.routine_task_state !== null
      ? await planSuccessorRedate(row, (work['resolved_date'] ?? null) as string | null)
      : null;

  const values = columns.map((column) => work[column] as SqlParam);
  const oldValues = columns.map((column) => (row as Record<string, unknown>)[column] as SqlParam);
  const setClause = columns.join(',');
  const { undoEntry } = await mutate({
    schema: updateTaskSchema,
    data: given,
    label: `Updated ${row.title}`,
    entityType: 'task',
    entityId: id,
    toastClass: 'edit',
    async perform(_input, db) {
      const forwardOps: Operation[] = [
        { operationId: 'tasks.update_tasks_9', params: [...values, id], identifiers: { set_clause: setClause } },
      ];
      const reverseOps: Operation[] = [
        { operationId: 'tasks.update_tasks_9', params: [...oldValues, id], identifiers: { set_clause: setClause } },
      ];
      if (redate) {
        forwardOps.push({
          operationId: 'tasks.update_tasks_10',
          params: [redate.newDate, redate.pointerId],
          identifiers: { date_column: redate.column },
        });
        reverseOps.push({
          operationId: 'tasks.update_tasks_10',
          params: [redate.oldDate, redate.pointerId],
          identifiers: { date_column: redate.column },
        });
      }
      for (const descendant of move?.descendants ?? []) {
        forwardOps.push({ operationId: 'tasks.update_tasks_11', params: [destination, ...descendant.keys, descendant.id] });
        reverseOps.push({
          operationId: 'tasks.update_tasks_11',
          params: [descendant.project_id, descendant.flat_position, descendant.tree_position, descendant.id],
        });
      }
      for (const op of forwardOps) await db.execute(op.operationId, op.params, op.identifiers);
      return { result: undefined, reverseOps, forwardOps };
    },
  });

  if (columns.some((column) => column === 'title' || column === 'description' || column === 'waiting_for')) {
    // Background upkeep: the search index is rebuilt whole at the next start.
    await updateTaskIndex(id).catch(() => {});
  }
  if (columns.includes('daily_position')) await rebalancePositions('daily_position', [LOCAL_USER_ID]);
  if (columns.includes('flat_position')) await rebalancePositions('flat_position', [row.project_id]);
  recordAction('edited_task');
  return { data: undefined, undoEntry };
}

const descriptionSchema = z.object({
  id: z.string(),
  description: nullableText,
  lastKnownUpdatedAt: nullableText,
});

/**
 * Saves the notes when the stored version stamp is still the one the editor read; a stale stamp
 * changes nothing and is reported by `rowsAffected` 0.
 */
export async function updateTaskDescription(
  id: string,
  description: string | null,
  lastKnownUpdatedAt: string | null,
): Promise<{ rowsAffected: number; newUpdatedAt: string | null; undoEntry: UndoEntry | null }> {
  const [stored] = await query<{ description: string | null; description_updated_at: string | null }>(
    'tasks.select_tasks_15',
    [id, LOCAL_USER_ID],
  );
  if (!stored) throw new Error(TASK_NOT_FOUND);
  const stamp = new Date().toISOString();
  const { data, undoEntry } = await mutate({
    schema: descriptionSchema,
    data: { id, description, lastKnownUpdatedAt },
    label: 'Updated description',
    entityType: 'task',
    entityId: id,
    toastClass: 'edit',
    async perform(input, db) {
      const { rowsAffected } = await db.execute('tasks.update_tasks_26', [
        input.description,
        stamp,
        input.id,
        input.lastKnownUpdatedAt,
        input.lastKnownUpdatedAt,
      ]);
      return {
        result: { rowsAffected, newUpdatedAt: rowsAffected > 0 ? stamp : null },
        reverseOps: [
          { operationId: 'tasks.update_tasks_12', params: [stored.description, stored.description_updated_at, input.id] },
        ],
        forwardOps: [{ operationId: 'tasks.update_tasks_12', params: [input.description, stamp, input.id] }],
      };
    },
  });
  // Background upkeep: the search index is rebuilt whole at the next start.
  if (data.rowsAffected > 0) await updateTaskIndex(id).catch(() => {});
  return { ...data, undoEntry: data.rowsAffected > 0 ? undoEntry : null };
}
