// Row status changes on the real host: the toast they offer, the cascade to subtasks and its undo.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { currentTransport, installTransport } from '../../bridge/invoke';
import { createProject } from '../../domain/projects';
import { hostEngine, hostEngineReady } from '../../domain/testing/engines';
import { useFixtureDatabase } from '../../domain/testing/pinned-scenario';
import { createTask } from '../../domain/task-creation';
import { updateTask } from '../../domain/task-editing';
import { getTask } from '../../domain/task-reads';
import { undoStore } from '../../domain/undo-store';
import { useToastStore } from '../../shell/notices/toast-store';
import { subscribeTaskClosed } from './landed-rows';
import { ROW_SAVE_FAILED_MESSAGE } from './row-operation';
import { applyRowOperation, runLifecycleWithUndoToast } from './row-operations';
import { dateChanges } from './use-task-row-handlers';

const engine = hostEngine();

async function family() {
  const project = (await createProject({ name: 'Garden' })).data;
  const parent = (await createTask({ title: 'Plant the beds', project_id: project.id })).data;
  const kids = [];
  for (const title of ['Dig the soil', 'Sow the seeds']) kids.push((await createTask({ title, project_id: project.id, parent_task_id: parent.id })).data);
  return { parent, kids };
}

/**
 * The page's database calls in rounds: a round is what goes out before any answer comes back, so
 * calls of one round waited on nothing of each other. Other events join the log.
 */
function recordRounds() {
  const host = currentTransport();
  const rounds: string[][] = [];
  const events: string[] = [];
  // A call sent after an answer may hang on it, whether or not the rest of its round is still out.
  let answeredSinceRound = true;
  const restore = installTransport({
    invoke(command, args) {
      if (answeredSinceRound) rounds.push([]);
      answeredSinceRound = false;
      rounds.at(-1)?.push(String(args['operation'] ?? command));
      events.push(`round ${rounds.length}`);
      const sent = host.invoke(command, args);
      const answered = () => {
        answeredSinceRound = true;
      };
      sent.then(answered, answered);
      return sent;
    },
  });
  return { rounds: () => rounds.map((round) => [...round].sort()), events, restore };
}

const states = async (ids: string[]) => Promise.all(ids.map(async (id) => (await getTask(id))?.state));
const toast = () => useToastStore.getState().current;

describe.skipIf(!hostEngineReady)('row status changes on the host', () => {
  useFixtureDatabase(engine, 'empty');
  afterEach(() => {
    undoStore.clear();
    useToastStore.setState({ current: null, queue: [] });
  });

  it('completes with an Undo and a subtask offer that extends the entry it was offered for', async () => {
    const { parent, kids } = await family();
    const onUpdated = vi.fn();
    await runLifecycleWithUndoToast({ operation: 'complete', task: parent, onUpdated });
    const offered = undoStore.undoStack[0];
    expect(toast()?.message).toBe('Marked Plant the beds done.');
    expect([toast()?.action?.label, toast()?.secondaryAction?.label]).toEqual(['Undo', 'Mark 2 subtasks too']);
    const cascade = toast()?.secondaryAction?.onClick;

    // Another change lands on top before the button is pressed; the offer must not touch it.
    const other = await updateTask(kids[0]!.id, { title: 'Dig the soil deep' });
    undoStore.push(other.undoEntry!);
    cascade?.();
    cascade?.();
    await vi.waitFor(async () => expect(await states(kids.map((k) => k.id))).toEqual(['completed', 'completed']), { timeout: 10_000 });
    expect(undoStore.undoStack[0]?.id).toBe(other.undoEntry!.id);

    await undoStore.undo(offered!.id);
    expect(await states([parent.id, ...kids.map((k) => k.id)])).toEqual(['active', 'active', 'active']);
    expect((await getTask(kids[0]!.id))?.title).toBe('Dig the soil deep');
  });

  it('completes a Daily row in few rounds, its reads together, and closes the row as soon as its own write has answered', async () => {
    const project = (await createProject({ name: 'Garden' })).data;
    const row = (await createTask({ title: 'Water the beds', project_id: project.id, daily_position: 'a0' })).data;
    await createTask({ title: 'Weed the beds', project_id: project.id, daily_position: 'a1' });
    const recorder = recordRounds();
    const entries: (string | undefined)[] = [];
    const unsubscribe = subscribeTaskClosed((closed) => {
      recorder.events.push(`closed ${closed.taskId} ${closed.deleted}`);
      entries.push(closed.undoEntryId);
    });
    try {
      await runLifecycleWithUndoToast({ operation: 'complete', task: row, onUpdated: () => recorder.events.push('updated') });
    } finally {
      unsubscribe();
      recorder.restore();
    }
    expect(recorder.rounds()).toEqual([
      ['dal.select_misc', 'planning.select_user_preferences', 'task_row_restore.select_tasks_by_ids', 'tasks.select_task_blockers', 'tasks.select_tasks_descendant_count'],
      ['dal.begin'],
      ['tasks.update_tasks_2'],
      ['routine_helpers.select_tasks'],
      ['dal.commit'],
    ]);
    // Closed once before the fold's read, and again with the entry that takes it back.
    const closed = `closed ${row.id} false`;
    const first = recorder.events.indexOf(closed);
    expect(recorder.events.slice(first - 1, first + 2)).toEqual(['round 3', closed, 'round 4']);
    expect(recorder.events.slice(-3)).toEqual(['round 5', closed, 'updated']);
    expect(entries).toEqual([undefined, undoStore.undoStack[0]?.id]);
    expect((await getTask(row.id))?.state).toBe('completed');
  });

  it('completes a recurring Daily row on the reads its first round made: the row, the time and the thresholds are not read again', async () => {
    const project = (await createProject({ name: 'Garden' })).data;
    const rule = JSON.stringify({ type: 'completion', interval: 1, interval_unit: 'days', start_date: '2024-03-01' });
    const row = (await createTask({ title: 'Water the beds', project_id: project.id, daily_position: 'a0', task_type: 'recurring', recurrence_rule: rule })).data;
    const recorder = recordRounds();
    try {
      await runLifecycleWithUndoToast({ operation: 'complete', task: row, onUpdated: () => {} });
    } finally {
      recorder.restore();
    }
    const [first, ...later] = recorder.rounds();
    expect(first).toEqual(['dal.select_misc', 'planning.select_user_preferences', 'task_row_restore.select_tasks_by_ids', 'tasks.select_task_blockers', 'tasks.select_tasks_descendant_count']);
    for (const again of ['dal.select_misc', 'planning.select_user_preferences', 'task_row_restore.select_tasks_by_ids', 'tasks.select_task_blockers']) {
      expect(later.flat()).not.toContain(again);
    }
    expect(later.flat()).toContain('recurrence.insert_into_tasks_spawn');
  });

  it('deletes with its subtasks named in the toast, and Undo brings them back', async () => {
    const { parent, kids } = await family();
    const onUpdated = vi.fn();
    await runLifecycleWithUndoToast({ operation: 'delete', task: parent, onUpdated });
    expect(toast()?.message).toBe('Deleted Plant the beds and 2 subtasks.');
    expect(await getTask(parent.id)).toBeNull();
    toast()?.action?.onClick();
    await vi.waitFor(async () => expect(await states([parent.id, ...kids.map((k) => k.id)])).toEqual(['active', 'active', 'active']), { timeout: 10_000 });
    expect(onUpdated).toHaveBeenCalledTimes(2);
  });

  it('reports a failing change with the row message, reloads and rethrows; the caller may draw it itself', async () => {
    const onRefresh = vi.fn();
    const gone = { id: '00000000-0000-7000-8000-000000000000', title: 'Gone' };
    await expect(applyRowOperation({ operation: { kind: 'cancel' }, task: gone, onRefresh })).rejects.toThrow();
    expect(toast()?.message).toBe(ROW_SAVE_FAILED_MESSAGE);
    expect(onRefresh).toHaveBeenCalledTimes(1);
    useToastStore.setState({ current: null, queue: [] });
    await expect(applyRowOperation({ operation: { kind: 'cancel' }, task: gone, onRefresh, callerRendersFailure: true })).rejects.toThrow();
    expect(toast()).toBeNull();
  });
});

describe('date edits', () => {
  it.each([
    ['a due date on a planned task clears the planned one', { due_date: null, planned_date: '2024-03-08' }, '2024-03-09', 'due', { due_date: '2024-03-09', planned_date: null }],
    ['clearing a planned task clears only the planned date', { due_date: null, planned_date: '2024-03-08' }, null, undefined, { planned_date: null }],
    ['no type writes the column that holds the date', { due_date: '2024-03-01', planned_date: null }, '2024-03-02', undefined, { due_date: '2024-03-02', planned_date: null }],
    ['an undated task without a type gets a planned date', { due_date: null, planned_date: null }, '2024-03-02', undefined, { planned_date: '2024-03-02', due_date: null }],
  ] as const)('%s', (_, task, value, type, expected) => {
    expect(dateChanges(task, value, type)).toEqual(expected);
  });
});
