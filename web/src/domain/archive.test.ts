import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { getDatabase, query, systemMutate, type Operation } from '../data';
import {
  applyCascadeRestoreToDescendants,
  getArchivedTasksWithGhosts,
  hasArchivedTasks,
  runAutoArchive,
  unarchiveTask,
} from './archive';
import { scenarioEngines } from './testing/engines';
import { failureOf } from './testing/organisation-rows';
import { checkUndoRedo, snapshotDifferences, taskRows } from './testing/scenario';

// Restores check that the id is a UUID, so this one task has a real one.
const BLOCKER = '01970000-0000-7000-8000-0000000b10c0';
const ARCHIVE_CANDIDATES = ['a-done-2', 'a-cancel-3', 'a-done-1', 'a-done-0', 'a-no-log', 'a-active', 'a-removed', 'a-routine'];

async function archivedIds(): Promise<string[]> {
  const rows = await query<{ id: string; archived: number }>('archive.select_tasks_3', ARCHIVE_CANDIDATES);
  return rows.filter((row) => row.archived === 1).map((row) => row.id).sort();
}

async function replay(ops: readonly Operation[]): Promise<void> {
  for (const op of ops) await getDatabase().execute(op.operationId, op.params, op.identifiers);
}

for (const engine of scenarioEngines()) {
  describe(`the archive on the ${engine.name} database`, () => {
    beforeAll(() => engine.start());
    afterAll(() => engine.stop());
    beforeEach(async () => {
      await engine.open('archive');
    });

    it('archives what was finished more than the set days ago, once per database day', async () => {
      expect(await runAutoArchive()).toBe(2);
      // One day back is not enough; no log, routines and removed tasks never go.
      expect(await archivedIds()).toEqual(['a-cancel-3', 'a-done-2']);
      const [prefs] = await query<{ last_archive_run: string }>('archive.select_user_preferences');
      const [clock] = await query<{ today: string }>('archive.select_misc');
      expect(prefs?.last_archive_run).toBe(clock?.today);
      // Another task qualifies again, but the day's run has been made.
      await systemMutate('archive.update_tasks_5', [0, 'a-done-2']);
      expect(await runAutoArchive()).toBe(0);
      expect(await archivedIds()).toEqual(['a-cancel-3']);
    });

    it('waits longer when the user asks for more days', async () => {
      await systemMutate('preferences.update_user_preferences', [3], { key: 'archive_after_days' });
      expect(await runAutoArchive()).toBe(0);
      await systemMutate('preferences.update_user_preferences', [null], { key: 'last_archive_run' });
      await systemMutate('preferences.update_user_preferences', [2], { key: 'archive_after_days' });
      expect(await runAutoArchive()).toBe(1);
      expect(await archivedIds()).toEqual(['a-cancel-3']);
    });

    it('restores an archived task with the blocker its completion took; undo takes it away again', async () => {
      const { after, entry } = await checkUndoRedo(taskRows(() => [BLOCKER, 'b-blocked']), () => unarchiveTask(BLOCKER));
      expect(entry).toMatchObject({ label: 'Restore task', entityType: 'task', toastClass: 'edit' });
      expect(after['tasks']?.find((t) => t['id'] === BLOCKER)).toMatchObject({
        archived: 0,
        state: 'active',
        completion_logged_at: null,
        resolved_date: null,
        is_next_action: 0,
      });
      expect(after['task_blockers']).toEqual([
        expect.objectContaining({ id: 'blk-1', task_id: 'b-blocked', blocker_task_id: BLOCKER, created_at: '2024-05-01 07:00:00' }),
      ]);
    });

    it('leaves a task that is not archived as it is', async () => {
      const before = await taskRows(() => ['a-done-1'])();
      expect(await unarchiveTask('a-done-1')).toEqual({ data: undefined, undoEntry: null });
      expect(snapshotDifferences(before, await taskRows(() => ['a-done-1'])())).toEqual([]);
      // Nor does replaying a restore touch it once it is no longer archived.
      await replay([{ operationId: 'archive.update_tasks_7', params: ['a-done-1'] }]);
      expect(snapshotDifferences(before, await taskRows(() => ['a-done-1'])())).toEqual([]);
      expect(await failureOf(unarchiveTask('a-removed'))).toBe('unarchiveTask: task a-removed not found or deleted');
      expect(await failureOf(unarchiveTask('a-routine'))).toBe('unarchiveTask: routine tasks never archive (§HELPER-ARCHIVE-05)');
    });

    it('restores the archived descendants of a task and hands back the operations for its undo entry', async () => {
      const read = taskRows(() => ['g-parent', 'g-child', 'g-grandchild', 'g-sibling']);
      const before = await read();
      const { reverseOps, forwardOps } = await applyCascadeRestoreToDescendants('g-parent');
      const after = await read();
      expect((after['tasks'] ?? []).filter((t) => t['archived'] === 1)).toEqual([]);
      await replay(reverseOps);
      expect(snapshotDifferences(before, await read())).toEqual([]);
      await replay(forwardOps);
      expect(snapshotDifferences(after, await read())).toEqual([]);
    });

    it('shows archived tasks under their unarchived ancestors', async () => {
      const rows = await getArchivedTasksWithGhosts('p-work');
      expect(rows.map((row) => [row.id, row.isGhost])).toEqual([
        ['g-parent', true],
        ['g-child', false],
        ['g-grandchild', false],
        [BLOCKER, false],
      ]);
      expect(rows[0]).not.toHaveProperty('is_ghost');
      expect(await hasArchivedTasks('p-work')).toBe(true);
      expect(await hasArchivedTasks('p-routine')).toBe(false);
    });
  });
}
