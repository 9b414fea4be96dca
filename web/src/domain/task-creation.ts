/**
 * Creating a task: its place in the project, how it starts out and the tags it takes from its parent.
 * The write returns its undo entry; the caller pushes it.
 */
import type { z } from 'zod';
import { LOCAL_USER_ID, mutate, query, systemMutate, uuidv7, type MutateResult, type Operation, type SqlParam } from '../data';
import { recordAction } from '../services/action-trail';
import { captureAnalyticsEvent } from '../services/analytics';
import { isOrderKey, keyAfter, lastOrderKey } from './order-keys';
import { validateAndStampRecurrenceRule } from './recurrence';
import { ensureRoutineChainNextActionInvariant } from './routines/invariant';
import { indexCreatedTask } from './search';
import { BOTH_DATES, createTaskSchema, type CreateTaskInput } from './task-input';
import type { Task } from './task-record';

export const CROSS_PROJECT_PARENT =
  'Cannot create task: parent_task_id references a task in a different project (§ROUTINE-PARENT-02 same-project invariant)';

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

/** A routine's new item, in the chain it joins: pending, and without the chain's pointer at first. */
export function newRoutineItem(chainId: string): NewTaskLifecycle {
  return { state: null, routine_task_state: 'pending', is_next_action: 0, task_type: 'recurring', chain_id: chainId };
}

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
    ? newRoutineItem(place.routine_chain_id ?? checked.chain_id ?? id)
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
