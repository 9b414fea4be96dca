/**
 * What a task creation writes, row for row, on the real host with the modules the program loads:
 * the whole file is read before and after each creation and the difference compared with the rows
 * the creation rules make.
 */
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { LOCAL_USER_ID, systemMutate } from '../data';
import { tableRows } from '../data/migrations/testing';
import { createTask } from './task-creation';
import { hostEngine, hostEngineReady, SCENARIO_TIMEOUT } from './testing/engines';

type FileRows = Record<string, Record<string, unknown>[]>;

/** Rows of `after` that `before` does not hold as they are, and rows of `before` gone from `after`, by table. */
function rowChanges(before: FileRows, after: FileRows): { written: FileRows; gone: FileRows } {
  const missing = (rows: Record<string, unknown>[] = [], from: Record<string, unknown>[] = []) => {
    const kept = new Set(from.map((row) => JSON.stringify(row)));
    return rows.filter((row) => !kept.has(JSON.stringify(row)));
  };
  const written: FileRows = {};
  const gone: FileRows = {};
  for (const table of new Set([...Object.keys(before), ...Object.keys(after)])) {
    const added = missing(after[table], before[table]);
    const removed = missing(before[table], after[table]);
    if (added.length > 0) written[table] = added;
    if (removed.length > 0) gone[table] = removed;
  }
  return { written, gone };
}

/** A created row as the creation rules make it: every column the input and the rules leave open at its default. */
function createdRow(fields: Record<string, unknown>): Record<string, unknown> {
  return {
    user_id: LOCAL_USER_ID,
    parent_task_id: null,
    description: null,
    state: 'active',
    task_type: 'one_off',
    recurrence_rule: null,
    energy_level: null,
    time_estimate: null,
    is_next_action: 1,
    next_action_set_by: 'system',
    needs_breakdown: 0,
    daily_position: null,
    is_progress: 0,
    due_date: null,
    planned_date: null,
    completion_logged_at: null,
    created_at: expect.any(String),
    updated_at: expect.any(String),
    deleted_at: null,
    waiting_for: null,
    last_generated_date: null,
    chain_id: null,
    routine_task_state: null,
    is_below_fold: 0,
    archived: 0,
    description_format: 'markdown',
    description_updated_at: null,
    resolved_date: null,
    start_time: null,
    removed_from_daily_on: null,
    ...fields,
  };
}

describe.skipIf(!hostEngineReady)('the rows a task creation writes on the desktop host', { timeout: SCENARIO_TIMEOUT }, () => {
  const engine = hostEngine();
  beforeAll(() => engine.start(), SCENARIO_TIMEOUT);
  afterAll(() => engine.stop());

  it('writes the new row alone for a top-level task, a subtask and two routine items, and the inherited tags for the subtask', async () => {
    await engine.open('base');
    const parent = (await createTask({ title: 'Parent', project_id: 'p-work' })).data;
    for (const tag of ['tag-urgent', 'tag-mine', 'tag-old']) await systemMutate('tasks.insert_into_task_tags', [parent.id, tag]);

    // Every optional field of the input lands in the column of the same name.
    const everyField = {
      title: 'Top',
      project_id: 'p-work',
      description: 'Notes',
      energy_level: 'low',
      time_estimate: 15,
      needs_breakdown: 1,
      due_date: '2030-01-02',
      daily_position: 'a5',
      chain_id: parent.id,
    } as const;
    // Each case's rows may name the ids made by the cases before it.
    const cases: [string, Parameters<typeof createTask>[0], (id: string, earlier: string[]) => FileRows][] = [
      [
        'a top-level task with every optional field',
        everyField,
        (id) => ({ tasks: [createdRow({ id, ...everyField, tree_position: 'a1', flat_position: 'a1' })] }),
      ],
      [
        'a subtask, which takes its parent\'s inheritable live tags',
        { title: 'Sub', project_id: 'p-work', parent_task_id: parent.id, planned_date: '2030-02-03' },
        (id) => ({
          tasks: [createdRow({ id, project_id: 'p-work', parent_task_id: parent.id, title: 'Sub', planned_date: '2030-02-03', tree_position: 'a0', flat_position: 'a2' })],
          task_tags: [{ task_id: id, tag_id: 'tag-urgent', created_at: expect.any(String) }],
        }),
      ],
      [
        'a first routine item, which starts its own chain and becomes its next action',
        { title: 'Stretch', project_id: 'p-routine' },
        (id) => ({
          tasks: [
            createdRow({
              id,
              project_id: 'p-routine',
              title: 'Stretch',
              state: null,
              routine_task_state: 'pending',
              task_type: 'recurring',
              chain_id: id,
              tree_position: 'a0',
              flat_position: 'a0',
            }),
          ],
        }),
      ],
      [
        'a second routine item, which joins the chain of the first and waits behind it',
        { title: 'Breakfast', project_id: 'p-routine', task_type: 'one_off', chain_id: 'ignored' },
        (id, [, , first]) => ({
          tasks: [
            createdRow({
              id,
              project_id: 'p-routine',
              title: 'Breakfast',
              state: null,
              routine_task_state: 'pending',
              is_next_action: 0,
              task_type: 'recurring',
              chain_id: first,
              tree_position: 'a1',
              flat_position: 'a1',
            }),
          ],
        }),
      ],
    ];
    const made: string[] = [];
    for (const [name, input, expected] of cases) {
      const before = tableRows(engine.file());
      const { id } = (await createTask(input)).data;
      const { written, gone } = rowChanges(before, tableRows(engine.file()));
      expect({ name, written, gone }).toEqual({ name, written: expected(id, made), gone: {} });
      made.push(id);
    }
  });
});
