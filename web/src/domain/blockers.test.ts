import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { getDatabase, LOCAL_USER_ID, query } from '../data';
import {
  addTaskBlocker,
  addTextBlocker,
  BLOCKER_NOT_FOUND,
  CIRCULAR_BLOCK,
  clearWaitingFor,
  getBlockerCountsByTaskIds,
  getBlockersForTask,
  getCircularBlockerIds,
  hasBlockers,
  removeBlocker,
  removeTaskBlocker,
  SELF_BLOCK,
  setBreakdown,
  setNextAction,
  setWaitingFor,
  updateTextBlocker,
} from './blockers';
import { ensureRoutineChainNextActionInvariant } from './routines/invariant';
import { rebuildSearchIndex, searchFTS } from './search';
import type { Task } from './task-record';
import { scenarioEngines, SCENARIO_TIMEOUT } from './testing/engines';
import { checkUndoRedo, taskRows } from './testing/scenario';

vi.mock('./routines/invariant', async (importOriginal) => {
  const actual = await importOriginal<typeof import('./routines/invariant')>();
  return { ...actual, ensureRoutineChainNextActionInvariant: vi.fn(actual.ensureRoutineChainNextActionInvariant) };
});

const ALL = ['a', 'b', 'c', 'd', 'e', 'f', 'p', 'q', 's', 'r', 'x', 'y', 'h1', 'l1'];
const rows = taskRows(() => ALL);

async function flag(id: string): Promise<number | undefined> {
  const [row] = await query<Task>('task_row_restore.select_tasks_by_ids', [LOCAL_USER_ID, id]);
  return row?.is_next_action;
}

for (const engine of scenarioEngines()) {
  describe(`blockers and next actions on the ${engine.name} database`, { timeout: SCENARIO_TIMEOUT }, () => {
    beforeAll(() => engine.start(), SCENARIO_TIMEOUT);
    afterAll(() => engine.stop());
    beforeEach(async () => {
      await engine.open('lifecycle');
    }, SCENARIO_TIMEOUT);

    it('adds a task blocker, which takes the next-action flag away', async () => {
      const { result, entry } = await checkUndoRedo(rows, () => addTaskBlocker('q', 'x'));
      expect(entry).toMatchObject({ label: 'Added task blocker', toastClass: 'add', entityType: 'task', entityId: 'q' });
      expect(result.data).toMatchObject({ task_id: 'q', blocker_type: 'task', blocker_task_id: 'x', user_id: LOCAL_USER_ID });
      expect(await flag('q')).toBe(0);
      expect(await hasBlockers('q')).toBe(true);
    });

    it.each([
      ['a task blocking itself', 'a', 'a', SELF_BLOCK],
      ['a direct loop', 'a', 'b', CIRCULAR_BLOCK],
      ['a loop through a chain', 's', 'd', CIRCULAR_BLOCK],
    ])('refuses %s before writing', async (_case, blocked, blocking, message) => {
      const before = await rows();
      await expect(addTaskBlocker(blocked, blocking)).rejects.toThrow(message);
      expect(await rows()).toEqual(before);
    });

    it('follows chains of task blockers when looking for loops', async () => {
      await addTaskBlocker('y', 'b');
      expect([...(await getCircularBlockerIds('a'))].sort()).toEqual(['b', 'c', 'e', 'f', 'y']);
      await expect(addTaskBlocker('a', 'y')).rejects.toThrow(CIRCULAR_BLOCK);
    });

    it('adds, edits and removes a text blocker, each undone exactly', async () => {
      const added = await checkUndoRedo(rows, () => addTextBlocker('q', 'parts on order'));
      expect(added.entry.label).toBe('Added text blocker');
      const id = added.result.data.id;
      const edited = await checkUndoRedo(rows, () => updateTextBlocker(id, 'parts shipped'));
      expect(edited.entry).toMatchObject({ label: 'Updated blocker', toastClass: 'edit', entityId: 'q' });
      const removed = await checkUndoRedo(rows, () => removeBlocker(id));
      expect(removed.entry).toMatchObject({ label: 'Removed blocker', toastClass: 'remove', entityId: 'q' });
      expect(await flag('q')).toBe(1);
      await expect(updateTextBlocker(id, 'x')).rejects.toThrow(BLOCKER_NOT_FOUND);
      await expect(removeBlocker(id)).rejects.toThrow(BLOCKER_NOT_FOUND);
      await expect(addTextBlocker('q', 'x'.repeat(501))).rejects.toThrow(/500/);
    });

    it('makes a task a next action only when its last blocker goes', async () => {
      await checkUndoRedo(rows, () => removeBlocker('bl-ac'));
      expect(await flag('c')).toBe(0);
      await checkUndoRedo(rows, async () => (await removeTaskBlocker('c', 'd')) ?? { undoEntry: null });
      expect(await flag('c')).toBe(1);
      expect(await removeTaskBlocker('c', 'd')).toBeNull();
    });

    it('leaves a flag the user set alone, and a waiting task not next', async () => {
      await removeBlocker('bl-ae');
      expect(await flag('e')).toBe(0);
      await addTaskBlocker('e', 'x');
      await removeBlocker('bl-af');
      expect(await flag('f')).toBe(0);
    });

    it('sets waiting-for with the flag in one entry; an empty text is not waiting', async () => {
      const { entry } = await checkUndoRedo(rows, () => setWaitingFor('q', 'Ann'));
      expect(entry.label).toBe('Updated Child active');
      expect(await flag('q')).toBe(0);
      await checkUndoRedo(rows, () => setWaitingFor('q', ''));
      expect(await flag('q')).toBe(1);
      await setWaitingFor('q', 'Ann');
      await checkUndoRedo(rows, () => clearWaitingFor('q'));
      expect(await flag('q')).toBe(1);
      // A blocked task stays not next when its waiting ends.
      await checkUndoRedo(rows, () => setWaitingFor('f', null));
      expect(await flag('f')).toBe(0);
    });

    it('sets breakdown and the next-action flag by hand, keeping a routine chain in order', async () => {
      await checkUndoRedo(rows, () => setBreakdown('q', true));
      await checkUndoRedo(rows, () => setNextAction('b', 1));
      const [b] = await query<Task>('task_row_restore.select_tasks_by_ids', [LOCAL_USER_ID, 'b']);
      expect(b).toMatchObject({ is_next_action: 1, next_action_set_by: 'user' });
      await removeBlocker('bl-ab');
      expect(await flag('b')).toBe(1);
      vi.mocked(ensureRoutineChainNextActionInvariant).mockClear();
      await setNextAction('l1', 1, 'system');
      expect(ensureRoutineChainNextActionInvariant).toHaveBeenCalledWith('l');
    });

    it('reads blockers with the blocking task title and counts them per task', async () => {
      await getDatabase().execute('status_undo_fixtures.update_tasks_soft_delete', ['d']);
      await addTextBlocker('c', 'a reason');
      const blockers = await getBlockersForTask('c');
      expect(blockers.map((row) => [row.id.startsWith('bl-') ? row.id : 'new', row.resolved_title])).toEqual([
        ['bl-ac', 'Blocking task'],
        ['bl-dc', 'Other blocker'],
        ['new', undefined],
      ]);
      expect('resolved_title' in (blockers[2] ?? {})).toBe(false);
      expect(await getBlockerCountsByTaskIds(['c', 'q', 'b'])).toEqual(new Map([['b', 1], ['c', 3]]));
      expect(await getBlockerCountsByTaskIds([])).toEqual(new Map());
      expect(await hasBlockers('q')).toBe(false);
    });

    it.skipIf(!engine.hasSearch)('keeps the search text of text blockers current', async () => {
      await rebuildSearchIndex();
      const found = async (text: string) => (await searchFTS(text)).tasks.map((hit) => hit.id);
      const { data } = await addTextBlocker('q', 'customs paperwork');
      expect(await found('customs')).toEqual(['q']);
      await updateTextBlocker(data.id, 'harbour strike');
      expect(await found('customs')).toEqual([]);
      expect(await found('harbour')).toEqual(['q']);
      await removeBlocker(data.id);
      expect(await found('harbour')).toEqual([]);
      await setWaitingFor('q', 'Bartholomew');
      expect(await found('bartho')).toEqual(['q']);
    });
  });
}
