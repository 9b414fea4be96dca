import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { LOCAL_USER_ID, query, systemMutate } from '../data';
import { ensureUserPreferencesRow, updateUserPreference } from '../services/preferences';
import { CURRENT_RULE_VERSION, getNextCompletionDate, INVALID_RULE_JSON, safeParseRule } from './recurrence';
import { getRoutineChain } from './routines/chain';
import { rebuildSearchIndex, searchFTS } from './search';
import { CROSS_PROJECT_MOVE, MOVE_CIRCULAR, OWN_PARENT } from './task-parents';
import { createTask, CROSS_PROJECT_PARENT } from './task-creation';
import { CROSS_KIND_MOVE, updateTask, updateTaskDescription } from './task-editing';
import { BOTH_DATES, createTaskSchema, updateTaskSchema } from './task-input';
import {
  countNextActionsForProject,
  countTaskDescendants,
  getDailyMembershipCount,
  getDirectChildTasks,
  getDistinctTimeEstimates,
  getLastDailyPosition,
  getNextActionsForProject,
  getTask,
  getTasksForDailyView,
  getTasksForProject,
  prepareCascadeOp,
} from './task-reads';
import { getWorkflowState, projectTypeForTask, type Task } from './task-record';
import { scenarioEngines, SCENARIO_TIMEOUT } from './testing/engines';
import { checkUndoRedo, idSet, taskRows } from './testing/scenario';

// The chain and the rule readers run for real unless a case stands in for them.
vi.mock('./routines/chain', async (importOriginal) => {
  const actual = await importOriginal<typeof import('./routines/chain')>();
  return { ...actual, getRoutineChain: vi.fn(actual.getRoutineChain) };
});
vi.mock('./recurrence', async (importOriginal) => {
  const actual = await importOriginal<typeof import('./recurrence')>();
  return { ...actual, safeParseRule: vi.fn(actual.safeParseRule), getNextCompletionDate: vi.fn(actual.getNextCompletionDate) };
});

describe('workflow state', () => {
  const base = { state: 'active', routine_task_state: null, is_next_action: 0, waiting_for: null, needs_breakdown: 0 } as const;
  it.each([
    [{ ...base, state: 'completed' }, 'done'],
    [{ ...base, state: 'cancelled' }, 'cancelled'],
    [{ ...base, state: null, routine_task_state: 'done' }, 'done'],
    [{ ...base, state: null, routine_task_state: 'missed' }, 'done'],
    [{ ...base, state: null, routine_task_state: 'pending', is_next_action: 1 }, 'next'],
    [{ ...base, is_next_action: 1 }, 'next'],
    [base, 'empty'],
  ] as const)('of %j is %s', (row, expected) => {
    expect(getWorkflowState(row as never).state).toBe(expected);
  });

  it('carries waiting-for and breakdown as conditions, never blocked', () => {
    expect(getWorkflowState({ ...base, waiting_for: 'Ann', needs_breakdown: 1 } as never).conditions).toEqual({
      blocked: false,
      waiting: { for: 'Ann' },
      breakdown: true,
    });
    expect(getWorkflowState({ ...base, waiting_for: '' } as never).conditions.waiting).toEqual({ for: '' });
  });

  it('tells routine items by their routine state', () => {
    expect(projectTypeForTask({ routine_task_state: 'pending' })).toBe('routine');
    expect(projectTypeForTask({ routine_task_state: null })).toBe('standard');
  });
});

describe('the task schemas', () => {
  it.each([
    [{ start_time: '00:00:00' }, true],
    [{ start_time: '23:59:59' }, true],
    [{ start_time: '24:00:00' }, false],
    [{ start_time: '12:60:00' }, false],
    [{ start_time: '9:00:00' }, false],
    [{ start_time: null }, true],
    [{ state: 'forgot' }, true],
    [{ state: 'missed' }, false],
    [{ routine_task_state: 'missed' }, true],
    [{ routine_task_state: null }, true],
    [{ is_next_action: 2 }, false],
    [{ needs_breakdown: 1 }, true],
    [{ time_estimate: 1.5 }, false],
    [{ title: '' }, false],
    [{ recurrence_rule: 'r'.repeat(500) }, true],
    [{ recurrence_rule: 'r'.repeat(501) }, false],
    [{ next_action_set_by: 'robot' }, false],
  ])('edit %j is valid: %s', (changes, valid) => {
    expect(updateTaskSchema.safeParse(changes).success).toBe(valid);
  });

  it('needs a title and a project to create, and drops keys it does not know', () => {
    expect(createTaskSchema.safeParse({ title: 'x' }).success).toBe(false);
    expect(createTaskSchema.parse({ title: 'x', project_id: 'p', owner: 'me' })).toEqual({ title: 'x', project_id: 'p' });
  });
});

async function stored(id: string): Promise<Task> {
  const [row] = await query<Task>('task_row_restore.select_tasks_by_ids', [LOCAL_USER_ID, id]);
  if (!row) throw new Error(`no row ${id}`);
  return row;
}

for (const engine of scenarioEngines()) {
  describe(`tasks on the ${engine.name} database`, { timeout: SCENARIO_TIMEOUT }, () => {
    beforeAll(() => engine.start(), SCENARIO_TIMEOUT);
    afterAll(() => engine.stop());
    afterEach(() => {
      for (const fake of [getRoutineChain, safeParseRule, getNextCompletionDate]) vi.mocked(fake).mockReset();
    });

    describe('creation', () => {
      const ids = idSet();
      const rows = taskRows(() => ids.list());
      beforeEach(async () => {
        await engine.open('base');
      }, SCENARIO_TIMEOUT);

      async function create(input: Parameters<typeof createTask>[0]) {
        const made = await createTask(input);
        ids.add(made.data.id);
        return made;
      }

      it('creates a standard task with keys after its siblings, undone by a soft delete', async () => {
        const { result, entry } = await checkUndoRedo(rows, () => create({ title: 'First', project_id: 'p-work' }));
        expect(entry).toMatchObject({ label: 'Added First', toastClass: 'add', entityType: 'task', entityId: result.data.id });
        expect(result.data).toMatchObject({
          title: 'First',
          user_id: LOCAL_USER_ID,
          state: 'active',
          routine_task_state: null,
          task_type: 'one_off',
          is_next_action: 1,
          needs_breakdown: 0,
          tree_position: 'a0',
          flat_position: 'a0',
          chain_id: null,
          completion_logged_at: null,
          deleted_at: null,
        });
        const second = await create({ title: 'Second', project_id: 'p-work', energy_level: 'high', time_estimate: 30 });
        expect(second.data).toMatchObject({ tree_position: 'a1', flat_position: 'a1', energy_level: 'high', time_estimate: 30 });
        const child = await create({ title: 'Child', project_id: 'p-work', parent_task_id: second.data.id });
        expect(child.data).toMatchObject({ parent_task_id: second.data.id, tree_position: 'a0', flat_position: 'a2' });
        expect(await countTaskDescendants(second.data.id)).toBe(1);
      });

      it('makes routine items pending and recurring, all in the chain of the first', async () => {
        const first = await create({ title: 'Stretch', project_id: 'p-routine', task_type: 'one_off' });
        expect(first.data).toMatchObject({
          state: null,
          routine_task_state: 'pending',
          is_next_action: 0,
          task_type: 'recurring',
          chain_id: first.data.id,
        });
        const second = await create({ title: 'Breakfast', project_id: 'p-routine', chain_id: 'ignored' });
        expect(second.data.chain_id).toBe(first.data.id);
      });

      it.each([
        ['both dates', { title: 'x', project_id: 'p-work', planned_date: '2030-01-01', due_date: '2030-01-02' }, BOTH_DATES],
        ['both dates with an empty title', { title: '', project_id: 'p-work', planned_date: '2030-01-01', due_date: '2030-01-02' }, BOTH_DATES],
        ['a missing parent', { title: 'x', project_id: 'p-work', parent_task_id: 'nope' }, 'Parent task nope not found (cannot create task with non-existent parent)'],
        ['a missing parent with an empty title', { title: '', project_id: 'p-work', parent_task_id: 'nope' }, 'Parent task nope not found (cannot create task with non-existent parent)'],
        ['an empty title', { title: '', project_id: 'p-work' }, /at least 1|>=1|too_small/i],
        ['a rule longer than 500 characters', { title: 'x', project_id: 'p-work', recurrence_rule: 'r'.repeat(501) }, /500/],
      ])('refuses %s before writing', async (_case, input, message) => {
        await expect(createTask(input)).rejects.toThrow(message);
        expect(await getTasksForProject('p-work')).toEqual([]);
      });

      it('refuses a parent in another project', async () => {
        const parent = await create({ title: 'Home parent', project_id: 'p-home' });
        await expect(createTask({ title: 'x', project_id: 'p-work', parent_task_id: parent.data.id })).rejects.toThrow(
          CROSS_PROJECT_PARENT,
        );
      });

      it('gives a subtask its parent inheritable live tags, which stay when the creation is undone', async () => {
        const parent = await create({ title: 'Tagged', project_id: 'p-work' });
        for (const tag of ['tag-urgent', 'tag-mine', 'tag-old']) {
          await systemMutate('tasks.insert_into_task_tags', [parent.data.id, tag]);
        }
        const child = await create({ title: 'Sub', project_id: 'p-work', parent_task_id: parent.data.id });
        const tagsOf = async (id: string) =>
          (await query<{ tag_id: string }>('task_row_restore.select_task_tags_by_ids', [id])).map((row) => row.tag_id);
        expect(await tagsOf(child.data.id)).toEqual(['tag-urgent']);

        await ensureUserPreferencesRow();
        await updateUserPreference('default_tag_inheritance', 0);
        const plain = await create({ title: 'Sub two', project_id: 'p-work', parent_task_id: parent.data.id });
        expect(await tagsOf(plain.data.id)).toEqual([]);
      });

      it('stores a rule stamped with its version and refuses one that is not a rule', async () => {
        const rule = JSON.stringify({ type: 'completion', interval: 2, interval_unit: 'days', start_date: '2030-01-01' });
        const made = await create({ title: 'Repeat', project_id: 'p-work', task_type: 'recurring', recurrence_rule: rule });
        expect(JSON.parse(made.data.recurrence_rule ?? '')).toEqual({ ...JSON.parse(rule), version: CURRENT_RULE_VERSION });
        expect(made.data.task_type).toBe('recurring');
        await expect(create({ title: 'Broken', project_id: 'p-work', task_type: 'recurring', recurrence_rule: 'r' })).rejects.toThrow(
          INVALID_RULE_JSON,
        );
      });
    });

    describe('editing', () => {
      const rows = taskRows(() => ['r1', 'c1', 'g1', 'c2', 'r2', 'd1', 'e1', 'x1', 'h1', 'm1', 'm2']);
      beforeEach(async () => {
        await engine.open('tree');
      }, SCENARIO_TIMEOUT);

      it('writes the given columns and undoes them to the old values', async () => {
        const { entry } = await checkUndoRedo(rows, () =>
          updateTask('c1', { title: 'Renamed', waiting_for: 'Ann', due_date: '2030-02-01', energy_level: 'low', missing: undefined }),
        );
        expect(entry).toMatchObject({ label: 'Updated Child one', toastClass: 'edit', entityType: 'task', entityId: 'c1' });
        expect(await stored('c1')).toMatchObject({ title: 'Renamed', waiting_for: 'Ann', due_date: '2030-02-01', energy_level: 'low' });
      });

      it('writes nothing for changes that are all undefined', async () => {
        const before = await rows();
        expect(await updateTask('c1', { title: undefined })).toEqual({ data: undefined, undoEntry: null });
        expect(await rows()).toEqual(before);
      });

      it.each([
        ['an unknown column', 'c1', { owner: 'me' }, 'Invalid column: owner'],
        ['a missing task', 'nope', { title: 'x' }, 'Task not found'],
        ['a second date', 'c1', { planned_date: '2030-01-01', due_date: '2030-01-02' }, BOTH_DATES],
        ['skipped on a standard task', 'c1', { state: 'skipped' }, "Invalid state 'skipped' for non-routine project (only valid on routine-typed projects)"],
        ['cancelled on a routine item', 'm1', { state: 'cancelled' }, "Invalid state 'cancelled' for routine project (cancelled is standard-only)"],
        ['a standard state on a routine item', 'm1', { state: 'completed' }, "Invalid state 'completed' for routine project (routine items use routine_task_state)"],
        ['a routine state on a standard task', 'c1', { routine_task_state: 'done' }, "Invalid routine_task_state 'done' for non-routine project (only valid on routine-typed projects)"],
        ['a move between a routine and a standard project', 'c1', { project_id: 'p-routine' }, CROSS_KIND_MOVE],
        ['a parent in another project', 'h1', { parent_task_id: 'r1' }, CROSS_PROJECT_MOVE],
        ['its own grandchild as parent', 'r1', { parent_task_id: 'g1' }, MOVE_CIRCULAR],
        ['a child of a deleted descendant as parent', 'r2', { parent_task_id: 'e1' }, MOVE_CIRCULAR],
        ['itself as parent', 'r1', { parent_task_id: 'r1' }, OWN_PARENT],
        ['a bad start time', 'c1', { start_time: '24:00:00' }, /./],
      ])('refuses %s before writing', async (_case, id, changes, message) => {
        const before = await rows();
        await expect(updateTask(id, changes as never)).rejects.toThrow(message);
        expect(await rows()).toEqual(before);
      });

      it('refuses an edit that would leave both dates set with the stored one', async () => {
        await updateTask('c1', { due_date: '2030-01-01' });
        await expect(updateTask('c1', { planned_date: '2030-01-02' })).rejects.toThrow(BOTH_DATES);
      });

      it('moves a task with its subtree to another project, keys after everything there', async () => {
        const { entry } = await checkUndoRedo(rows, () => updateTask('r1', { project_id: 'p-home' }));
        expect(entry.label).toBe('Updated Root one');
        const moved = await Promise.all(['r1', 'c1', 'g1', 'c2'].map(stored));
        expect(moved.map((row) => [row.id, row.project_id, row.parent_task_id, row.flat_position, row.tree_position])).toEqual([
          ['r1', 'p-home', null, 'a1', 'a1'],
          ['c1', 'p-home', 'r1', 'a2', 'a2'],
          ['g1', 'p-home', 'c1', 'a3', 'a3'],
          ['c2', 'p-home', 'r1', 'a4', 'a4'],
        ]);
      });

      it('takes a moved subtask out of its parent, which stays behind', async () => {
        await checkUndoRedo(rows, () => updateTask('c1', { project_id: 'p-home' }));
        expect(await stored('c1')).toMatchObject({ project_id: 'p-home', parent_task_id: null });
        expect(await stored('g1')).toMatchObject({ project_id: 'p-home', parent_task_id: 'c1' });
        expect(await stored('r1')).toMatchObject({ project_id: 'p-work' });
      });

      it('moves the next routine item to the day after a changed completion date', async () => {
        vi.mocked(getRoutineChain).mockImplementation(async () => [await stored('m2'), await stored('m1')].map((row) => ({ ...row, is_routine: 1 })));
        vi.mocked(safeParseRule).mockReturnValue({ type: 'completion', interval: 1, interval_unit: 'days', start_date: '2030-01-01' });
        vi.mocked(getNextCompletionDate).mockImplementation(
          (_rule, from) => `next after ${from.getFullYear()}-${from.getMonth() + 1}-${from.getDate()} ${from.getHours()}h`,
        );
        // m1 holds the pointer in the fixture; make m2 the item before it in this chain.
        await checkUndoRedo(rows, () => updateTask('m2', { resolved_date: '2030-01-31' }));
        expect(await stored('m1')).toMatchObject({ planned_date: 'next after 2030-1-31 12h', due_date: null });
      });

      it('saves a description only over the version it read', async () => {
        const first = await checkUndoRedo(rows, () => updateTaskDescription('c1', 'Notes v1', null));
        expect(first.result.rowsAffected).toBe(1);
        expect(first.result.newUpdatedAt).toMatch(/^\d{4}-\d{2}-\d{2}T/);
        expect(first.entry.label).toBe('Updated description');
        const stamp = (await stored('c1')).description_updated_at;
        const stale = await updateTaskDescription('c1', 'Notes v2', '2000-01-01T00:00:00.000Z');
        expect(stale).toEqual({ rowsAffected: 0, newUpdatedAt: null, undoEntry: null });
        expect(await stored('c1')).toMatchObject({ description: 'Notes v1', description_updated_at: stamp });
        const next = await updateTaskDescription('c1', 'Notes v2', stamp);
        expect(next.rowsAffected).toBe(1);
        await expect(updateTaskDescription('nope', 'x', null)).rejects.toThrow('Task not found');
      });

      it('reads the visible sets of the grids and the daily list', async () => {
        expect((await getTask('c1'))?.is_routine).toBe(0);
        expect((await getTask('m1'))?.is_routine).toBe(1);
        expect(await getTask('d1')).toBeNull();
        expect((await getTasksForProject('p-work')).map((row) => row.id)).toEqual(['r1', 'c1', 'g1', 'c2', 'r2', 'e1', 'x1']);
        expect((await getNextActionsForProject('p-work', 2)).map((row) => row.id)).toEqual(['r1', 'c1']);
        expect(await countNextActionsForProject('p-work')).toBe(6);
        expect((await getTasksForDailyView()).map((row) => row.id)).toEqual(['r1', 'g1', 'r2', 'h1']);
        expect(await getDailyMembershipCount()).toBe(4);
        expect(await getLastDailyPosition()).toBe('a3');
        expect((await getDirectChildTasks('r1')).map((row) => row.id)).toEqual(['c1', 'c2']);
        await updateTask('c1', { time_estimate: 30 });
        await updateTask('c2', { time_estimate: 15 });
        await updateTask('g1', { time_estimate: 30 });
        expect(await getDistinctTimeEstimates()).toEqual([15, 30]);
        expect(await prepareCascadeOp('r1')).toEqual({ parentId: 'r1', descendantCount: 3 });
        expect(await countTaskDescendants('r2')).toBe(0);
      });

      it.skipIf(!engine.hasSearch)('keeps the search entry current after a rename and a description', async () => {
        await rebuildSearchIndex();
        await updateTask('c1', { title: 'Walrus plans' });
        expect((await searchFTS('walrus')).tasks.map((hit) => hit.id)).toEqual(['c1']);
        await updateTaskDescription('c1', 'bring a narwhal', null);
        expect((await searchFTS('narwhal')).tasks.map((hit) => [hit.id, hit.extra.matchSource])).toEqual([['c1', 'body']]);
      });
    });
  });
}
