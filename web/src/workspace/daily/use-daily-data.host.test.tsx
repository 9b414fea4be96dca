// Today's list on the real host: what a row change shows before the list's own reload answers.
import { renderHook, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { currentTransport, installTransport } from '../../bridge/invoke';
import { systemMutate } from '../../data';
import { hostEngine, hostEngineReady, SCENARIO_TIMEOUT } from '../../domain/testing/engines';
import { useFixtureDatabase } from '../../domain/testing/pinned-scenario';
import { createTask } from '../../domain/task-creation';
import { undoStore } from '../../domain/undo-store';
import { useToastStore } from '../../shell/notices/toast-store';
import { submitQuickAdd } from '../quick-add/submit';
import { runLifecycleWithUndoToast } from '../rows/row-operations';
import { useDailyData } from './use-daily-data';

const engine = hostEngine();
const DAILY_READ = 'tasks.select_tasks_visible_3';

/** Holds every read of today's list from `hold()` on, until `release()`; a held read counts as in flight. */
function holdDailyReads() {
  const host = currentTransport();
  let holding = false;
  const waiting: (() => void)[] = [];
  let answering = 0;
  const restore = installTransport({
    invoke(command, args) {
      if (!holding || args['operation'] !== DAILY_READ) return host.invoke(command, args);
      answering += 1;
      return new Promise<void>((resolve) => waiting.push(resolve))
        .then(() => host.invoke(command, args))
        .finally(() => {
          answering -= 1;
        });
    },
  });
  return {
    hold: () => {
      holding = true;
    },
    held: () => waiting.length,
    answering: () => answering,
    release() {
      holding = false;
      for (const send of waiting.splice(0)) send();
    },
    restore,
  };
}

describe.skipIf(!hostEngineReady)("today's list on the host", { timeout: SCENARIO_TIMEOUT }, () => {
  useFixtureDatabase(engine, 'base');
  afterEach(() => {
    undoStore.clear();
    useToastStore.setState({ current: null, queue: [] });
  });

  it('drops a completed row, puts it back on its undo and shows a quick-added task while the reloads are held', async () => {
    const water = (await createTask({ title: 'Water the beds', project_id: 'p-inbox', daily_position: 'a0' })).data;
    await createTask({ title: 'Weed the beds', project_id: 'p-inbox', daily_position: 'a1' });
    const reads = holdDailyReads();
    const { result, unmount } = renderHook(() => useDailyData());
    const shown = () => result.current.data?.items.map((item) => item.title);
    try {
      await waitFor(() => expect(shown()).toEqual(['Water the beds', 'Weed the beds']));
      reads.hold();

      await runLifecycleWithUndoToast({ operation: 'complete', task: water, onUpdated: result.current.reload });
      // The reload is on its way and held, so what the list shows came from the write.
      await waitFor(() => expect(reads.held()).toBe(1));
      expect(shown()).toEqual(['Weed the beds']);

      // An undo's replay is a transaction, which waits for the reads in flight.
      reads.release();
      await waitFor(() => expect(reads.answering()).toBe(0));
      reads.hold();
      await undoStore.undo();
      await waitFor(() => expect(reads.held()).toBeGreaterThan(0));
      expect(shown()).toEqual(['Water the beds', 'Weed the beds']);
      expect(result.current.data?.items[0]).toMatchObject({ id: water.id, state: 'active' });
      expect(result.current.data?.membershipCount).toBe(2);

      // A creation's transaction waits for the reads in flight, so the reloads answer first; the
      // creation itself asks for none.
      reads.release();
      await waitFor(() => expect(reads.answering()).toBe(0));
      reads.hold();
      const outcome = await submitQuickAdd([{ text: 'Rake the leaves', isSubtask: false }], { defaultProjectId: 'p-inbox', addToDaily: true });
      await waitFor(() => expect(shown()).toEqual(['Water the beds', 'Weed the beds', 'Rake the leaves']));
      expect(result.current.data?.items[2]).toMatchObject({ id: outcome.createdIds[0], is_routine: 0 });
      expect(result.current.data?.membershipCount).toBe(3);
      expect(reads.held()).toBe(0);
    } finally {
      reads.release();
      await waitFor(() => expect(reads.answering()).toBe(0));
      unmount();
      reads.restore();
    }
  });
  it('puts a completed row back with the fold where the undo leaves it, before the reload answers', async () => {
    const titles = ['One', 'Two', 'Three', 'Four', 'Five', 'Six'];
    const tasks = [];
    for (const [i, title] of titles.entries()) tasks.push((await createTask({ title, project_id: 'p-inbox', daily_position: `a${i}` })).data);
    const [first, , , , , sixth] = tasks;
    if (!first || !sixth) throw new Error('the tasks were not created');
    // Past five open tasks the sixth stands below the fold; a completion brings it above.
    await systemMutate('planning.update_tasks', [1, sixth.id]);
    const reads = holdDailyReads();
    const { result, unmount } = renderHook(() => useDailyData());
    const fold = () => result.current.data?.items.find((item) => item.id === sixth.id)?.is_below_fold;
    try {
      await waitFor(() => expect(fold()).toBe(1));
      await runLifecycleWithUndoToast({ operation: 'complete', task: first, onUpdated: result.current.reload });
      await waitFor(() => expect(fold()).toBe(0));
      await waitFor(() => expect(reads.answering()).toBe(0));

      reads.hold();
      await undoStore.undo();
      await waitFor(() => expect(reads.held()).toBeGreaterThan(0));
      expect(result.current.data?.items.map((item) => item.title)).toEqual(titles);
      expect(fold()).toBe(1);
    } finally {
      reads.release();
      await waitFor(() => expect(reads.answering()).toBe(0));
      unmount();
      reads.restore();
    }
  });
});
