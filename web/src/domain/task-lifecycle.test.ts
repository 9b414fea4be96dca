import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { getDatabase, LOCAL_USER_ID, query, type UndoEntry } from '../data';
import { todayLocalDate } from '../services/clock';
import { buildBlockerClearOp, buildBlockerClearOpBulk } from './blocker-cascade';
import { getRoutineChain, planChainAdvance } from './routines/chain';
import { recordMissed } from './routines/missed';
import {
  applyCascadeCancelToDescendants,
  applyCascadeCompleteToDescendants,
  applyCascadeUncompleteToDescendants,
} from './subtask-cascade';
import { checkSuccessorReference } from './successor-reference';
import { buildTaskRowRestoreOp, captureTaskRows } from './task-capture';
import { completeTask, uncompleteTask } from './task-completion';
import { deleteTask } from './task-deletion';
import { CANCEL_ROUTINE_ITEM, cancelTask } from './task-lifecycle';
import { isTaskResolved, type Task, type VisibleTask } from './task-record';
import { scenarioEngines, SCENARIO_TIMEOUT } from './testing/engines';
import { checkUndoRedo, taskRows } from './testing/scenario';

// The routine's chain and its missed items run for real unless a case stands in for them.
vi.mock('./routines/chain', async (importOriginal) => {
  const actual = await importOriginal<typeof import('./routines/chain')>();
  return { ...actual, getRoutineChain: vi.fn(actual.getRoutineChain), planChainAdvance: vi.fn(actual.planChainAdvance) };
});
vi.mock('./routines/missed', async (importOriginal) => {
  const actual = await importOriginal<typeof import('./routines/missed')>();
  return { ...actual, recordMissed: vi.fn(actual.recordMissed) };
});

const ALL = ['a', 'b', 'c', 'd', 'e', 'f', 'p', 'q', 's', 'r', 't', 'u', 'x', 'h0', 'h1', 'h2', 'h3', 'k1', 'k2', 'y', 'z', 'l', 'l1', 'l2', 'l3'];
const rows = taskRows(() => ALL);

async function stored(id: string): Promise<Task | undefined> {
  const [row] = await query<Task>('task_row_restore.select_tasks_by_ids', [LOCAL_USER_ID, id]);
  return row;
}

function routineRows(captured: Map<string, Task>): VisibleTask[] {
  return [...captured.values()].map((row) => ({ ...row, is_routine: 1 }));
}

async function blockerIds(): Promise<string[]> {
  const found = await query<{ id: string }>('task_row_restore.select_task_blockers_by_ids', [...ALL, ...ALL]);
  return found.map((row) => row.id).sort();
}

/** The parent's entry with the cascade folded in, as the undo store's extension does. */
function extended(entry: UndoEntry | null, cascade: { reverseOps: UndoEntry['reverseOps']; forwardOps: UndoEntry['forwardOps'] }) {
  if (!entry) throw new Error('no entry');
  return {
    undoEntry: {
      ...entry,
      reverseOps: [...cascade.reverseOps, ...entry.reverseOps],
      forwardOps: [...entry.forwardOps, ...cascade.forwardOps],
    },
  };
}

describe('isTaskResolved', () => {
  it.each([
    [{ state: 'completed', routine_task_state: null }, true],
    [{ state: 'cancelled', routine_task_state: null }, true],
    [{ state: 'active', routine_task_state: null }, false],
    [{ state: null, routine_task_state: 'pending' }, false],
    [{ state: null, routine_task_state: 'forgot' }, true],
    [{ state: null, routine_task_state: 'missed' }, true],
  ] as const)('%j is %s', (row, expected) => {
    expect(isTaskResolved(row)).toBe(expected);
  });
});

describe('blocker clear operations and the capture guard', () => {
  it('clears by id in both roles', () => {
    expect(buildBlockerClearOp('t')).toEqual({ operationId: 'tasks.delete_from_task_blockers_2', params: ['t', 't'] });
    expect(buildBlockerClearOpBulk(['a', 'b'])).toEqual({
      operationId: 'tasks.delete_from_task_blockers_by_ids',
      params: ['a', 'b', 'a', 'b'],
    });
  });

  it('refuses to restore a row no capture produced', () => {
    expect(() => buildTaskRowRestoreOp({ id: 'x', title: 'Hand-made' } as Task)).toThrow(
      /^buildTaskRowRestoreOp: this row was not produced by captureTaskRows\/captureTaskTagRows, so its provenance cannot be established/,
    );
  });
});

for (const engine of scenarioEngines()) {
  describe(`the task lifecycle on the ${engine.name} database`, { timeout: SCENARIO_TIMEOUT }, () => {
    beforeAll(() => engine.start(), SCENARIO_TIMEOUT);
    afterAll(() => engine.stop());
    beforeEach(async () => {
      await engine.open('lifecycle');
    }, SCENARIO_TIMEOUT);
    afterEach(() => {
      for (const fake of [getRoutineChain, planChainAdvance, recordMissed]) vi.mocked(fake).mockReset();
    });

    it('completes a blocking task: its blockers go into captures and the freed task becomes a next action', async () => {
      const { entry } = await checkUndoRedo(rows, () => completeTask('a', 'direct'));
      expect(entry).toMatchObject({ label: 'Completed Blocking task', toastClass: 'remove', entityId: 'a' });
      expect(await stored('a')).toMatchObject({ state: 'completed', resolved_date: todayLocalDate() });
      expect((await stored('a'))?.completion_logged_at).toMatch(/^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$/);
      expect(await blockerIds()).toEqual(['bl-dc', 'bl-h1y', 'bl-sd']);
      const captures = await query<{ original_blocker_id: string; task_id: string; restored_at: string | null }>(
        'tasks.select_blocker_removal_captures',
        ['a'],
      );
      expect(captures.map((c) => [c.original_blocker_id, c.task_id]).sort()).toEqual([
        ['bl-ab', 'b'],
        ['bl-ac', 'c'],
        ['bl-ae', 'e'],
        ['bl-af', 'f'],
      ]);
      const flags = await Promise.all(['b', 'c', 'e', 'f'].map(async (id) => (await stored(id))?.is_next_action));
      expect(flags).toEqual([1, 0, 0, 0]);
    });

    it('keeps the resolved date of a task that was cancelled before it is completed', async () => {
      await checkUndoRedo(rows, () => completeTask('x', 'direct'));
      expect(await stored('x')).toMatchObject({ state: 'completed', resolved_date: '2024-02-02' });
    });

    it('gives the blockers back on reopen with their old ids, without doubling one added again by hand', async () => {
      await completeTask('a', 'direct');
      await getDatabase().execute('tasks.insert_into_task_blockers_2', ['bl-again', 'b', 'a']);
      const { result, entry } = await checkUndoRedo(rows, () => uncompleteTask('a'));
      expect(result.data).toEqual({ resolved: false, relationTypes: [], generationsResolved: 0 });
      expect(entry).toMatchObject({ label: 'Reopened task', toastClass: 'add' });
      expect(await blockerIds()).toEqual(['bl-ac', 'bl-ae', 'bl-af', 'bl-again', 'bl-dc', 'bl-h1y', 'bl-sd']);
      expect(await query('tasks.select_blocker_removal_captures', ['a'])).toEqual([]);
      expect(await stored('a')).toMatchObject({ state: 'active', completion_logged_at: null, resolved_date: null });
    });

    it('reopening a missing task does nothing', async () => {
      expect(await uncompleteTask('nope')).toEqual({
        data: { resolved: false, relationTypes: [], generationsResolved: 0 },
        undoEntry: null,
      });
    });

    it('reopening a recurring task removes its later generations with all that refers to them', async () => {
      // The harness also shows the undo re-creating every removed row exactly, the soft-deleted grandchild included.
      const { result } = await checkUndoRedo(rows, () => uncompleteTask('h0'));
      expect(result.data).toEqual({ resolved: true, relationTypes: ['subtask', 'blocker'], generationsResolved: 2 });
      const remaining = ((await rows()).tasks ?? []).map((row) => row['id']);
      for (const gone of ['h1', 'h2', 'k1', 'k2']) expect(remaining).not.toContain(gone);
      expect(remaining).toContain('h3');
      expect(await stored('h0')).toMatchObject({ state: 'active', task_type: 'recurring', resolved_date: null });
      expect(await blockerIds()).not.toContain('bl-h1y');
    });

    it('answers the successor probe', async () => {
      expect(await checkSuccessorReference('h1')).toEqual({ successorExists: true, hasSubtask: true, hasBlocker: true });
      expect(await checkSuccessorReference('h2')).toEqual({ successorExists: true, hasSubtask: false, hasBlocker: false });
      expect(await checkSuccessorReference('gone')).toEqual({ successorExists: false, hasSubtask: false, hasBlocker: false });
    });

    it('cancels, keeping an earlier resolved date, and refuses routine items', async () => {
      const { entry } = await checkUndoRedo(rows, () => cancelTask('q'));
      expect(entry).toMatchObject({ label: 'Cancelled Child active', toastClass: 'remove' });
      expect(await stored('q')).toMatchObject({ state: 'cancelled', resolved_date: todayLocalDate() });
      await checkUndoRedo(rows, () => cancelTask('r'));
      expect(await stored('r')).toMatchObject({ state: 'cancelled', resolved_date: '2024-02-01' });
      await expect(cancelTask('l1')).rejects.toThrow(CANCEL_ROUTINE_ITEM);
      await expect(cancelTask('nope')).rejects.toThrow('Task not found');
      await expect(completeTask('nope', 'direct')).rejects.toThrow('Task not found');
    });

    it('completes the live subtree with the parent, blockers several levels down included, in one undo', async () => {
      await checkUndoRedo(rows, async () => extended((await completeTask('p', 'direct')).undoEntry, await applyCascadeCompleteToDescendants('p')));
      expect(await stored('q')).toMatchObject({ state: 'completed', resolved_date: todayLocalDate() });
      expect(await stored('s')).toMatchObject({ state: 'completed', resolved_date: todayLocalDate() });
      expect(await stored('r')).toMatchObject({ state: 'completed', resolved_date: '2024-02-01' });
      expect((await stored('r'))?.completion_logged_at).not.toBe('2024-02-01 09:00:00');
      // Below a deleted child nothing changes.
      expect(await stored('u')).toMatchObject({ state: 'active' });
      expect(await blockerIds()).not.toContain('bl-sd');
      expect((await query('tasks.select_blocker_removal_captures', ['s'])).length).toBe(1);
    });

    it('reopens and cancels the live subtree with the parent in one undo', async () => {
      await completeTask('p', 'direct');
      await applyCascadeCompleteToDescendants('p');
      await checkUndoRedo(rows, async () => extended((await uncompleteTask('p')).undoEntry, await applyCascadeUncompleteToDescendants('p')));
      expect(await stored('s')).toMatchObject({ state: 'active', resolved_date: null });
      expect(await blockerIds()).toContain('bl-sd');

      await checkUndoRedo(rows, async () => extended((await cancelTask('p')).undoEntry, await applyCascadeCancelToDescendants('p')));
      expect(await stored('q')).toMatchObject({ state: 'cancelled', resolved_date: todayLocalDate() });
    });

    it('deletes a task with its live subtree, or alone', async () => {
      const { entry } = await checkUndoRedo(rows, () => deleteTask('p'));
      expect(entry).toMatchObject({ label: 'Removed Parent', toastClass: 'remove', type: 'batch', entityId: 'p' });
      const stamp = (await stored('p'))?.deleted_at;
      expect(stamp).toMatch(/^\d{4}-/);
      for (const id of ['q', 's', 'r']) expect((await stored(id))?.deleted_at).toBe(stamp);
      expect((await stored('t'))?.deleted_at).toBe('2024-03-01 00:00:00');
      expect((await stored('u'))?.deleted_at).toBeNull();

      await engine.open('lifecycle');
      await checkUndoRedo(rows, () => deleteTask('p', false));
      expect((await stored('q'))?.deleted_at).toBeNull();
      expect((await stored('q'))?.parent_task_id).toBe('p');
      await expect(deleteTask('nope')).rejects.toThrow('Task not found');
    });

    it('promotes the first child of a deleted routine leader and hangs the others under it', async () => {
      const result = await checkUndoRedo(rows, () => deleteTask('l'));
      expect(result.result.placedSuccessor).toBeNull();
      const promoted = await Promise.all(['l1', 'l2', 'l3'].map(stored));
      expect(promoted.map((row) => [row?.id, row?.parent_task_id, row?.recurrence_rule, row?.deleted_at])).toEqual([
        ['l1', null, 'rule-l', null],
        ['l2', 'l1', 'rule-2', null],
        ['l3', 'l1', null, null],
      ]);
    });

    it('hands a deleted pointer on to the successor the routine module plans', async () => {
      await getDatabase().execute('tasks.update_tasks_22', [0, 'l']);
      await getDatabase().execute('tasks.update_tasks_22', [1, 'l2']);
      const missed = vi.fn(async () => ({
        forwardOps: [{ operationId: 'tasks.update_tasks_21' as const, params: ['a9', 'l3'], identifiers: { position_column: 'daily_position' } }],
        reverseOps: [{ operationId: 'tasks.update_tasks_21' as const, params: [null, 'l3'], identifiers: { position_column: 'daily_position' } }],
      }));
      vi.mocked(getRoutineChain).mockImplementation(async () => routineRows(await captureTaskRows(['l', 'l1', 'l2', 'l3'])));
      vi.mocked(planChainAdvance).mockImplementation((chain) => ({
        successor: { row: chain.find((item) => item.id === 'l1') as Task, day: '2030-05-05', decision: { kind: 'inherit', position: 'a5' } },
        missed: chain.filter((item) => item.id === 'l3'),
        stalled: false,
      }));
      vi.mocked(recordMissed).mockImplementation(async (db, missedRows) => {
        const pair = await missed();
        expect(missedRows.map((row) => row.id)).toEqual(['l3']);
        for (const op of pair.forwardOps) await db.execute(op.operationId, op.params, op.identifiers);
        return pair;
      });
      const { result } = await checkUndoRedo(rows, () => deleteTask('l2', false));
      expect(result.placedSuccessor).toEqual({ id: 'l1', title: 'First' });
      expect(result.wrapNeeded).toBeUndefined();
      expect(await stored('l1')).toMatchObject({ is_next_action: 1, planned_date: '2030-05-05', daily_position: 'a5' });
      expect(missed).toHaveBeenCalledTimes(1);
    });

    it('reports a routine cycle that the deletion completed', async () => {
      vi.mocked(getRoutineChain).mockImplementation(async () => routineRows(await captureTaskRows(['l2', 'l3'])));
      const result = await deleteTask('l2');
      expect(result.wrapNeeded).toEqual({ projectId: 'p-routine' });
      expect(result.placedSuccessor).toBeNull();
    });
  });
}
