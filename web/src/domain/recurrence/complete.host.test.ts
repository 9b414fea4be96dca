// Completing recurring tasks on the real host through the command runner, with undo and redo
// compared row by row. The clock is pinned to Wednesday 2024-03-06 09:00.
import { describe, expect, it } from 'vitest';
import { currentTransport, installTransport } from '../../bridge/invoke';
import { query, systemMutate, type UndoEntry } from '../../data';
import { hostEngine, hostEngineReady } from '../testing/engines';
import { columnsOf, taskRowOf, useFixtureDatabase } from '../testing/pinned-scenario';
import { checkUndoRedo, idSet, snapshotDifferences, taskRows } from '../testing/scenario';
import { searchFTS } from '../search';
import { applyTagToTask, createTag } from '../tags';
import { completeTask } from '../task-completion';
import { createTask } from '../task-creation';
import { updateTask } from '../task-editing';
import { undoStore } from '../undo-store';
import { completeRecurringTask, NO_RECURRENCE_RULE } from './complete';

const engine = hostEngine();



describe.skipIf(!hostEngineReady)('recurring completion on the host', () => {
  const ids = idSet('t-parent', 't-sibling', 't-rec', 't-blocked', 't-ending', 't-unreadable', 't-norule', 'm1');
  const read = taskRows(() => ids.list());

  useFixtureDatabase(engine, 'recurrence');

  it('completes the task and makes the next generation; undo removes it, redo makes it again', async () => {
    let successorId = '';
    const { result, after } = await checkUndoRedo(read, async () => {
      const completed = await completeTask('t-rec', 'direct');
      successorId = completed.undoEntry?.cascadeProbe?.successorId ?? '';
      ids.add(successorId);
      return completed;
    });
    expect(result.undoEntry?.label).toBe('Completed Water plants');
    expect(columnsOf(taskRowOf(after, 't-rec'), 'state', 'task_type', 'chain_id', 'resolved_date')).toEqual({
      state: 'completed',
      task_type: 'one_off',
      chain_id: 't-rec',
      resolved_date: '2024-03-06',
    });
    const successor = taskRowOf(after, successorId);
    expect(
      columnsOf(successor, 'project_id', 'parent_task_id', 'title', 'description', 'state', 'task_type', 'recurrence_rule', 'energy_level', 'time_estimate', 'is_next_action', 'due_date', 'planned_date', 'chain_id', 'flat_position', 'daily_position'),
    ).toEqual({
      project_id: 'p-home',
      parent_task_id: 't-parent',
      title: 'Water plants',
      description: 'the ferns too',
      state: 'active',
      task_type: 'recurring',
      recurrence_rule: '{"type":"weekly","days_of_week":[1],"start_date":"2024-01-01","version":1}',
      energy_level: 'low',
      time_estimate: 15,
      is_next_action: 1,
      due_date: '2024-03-11',
      planned_date: null,
      chain_id: 't-rec',
      flat_position: null,
      daily_position: null,
    });
    // After every sibling under the same parent, not after the completed task.
    expect(String(successor?.['tree_position']) > 'a5').toBe(true);
    expect(after['task_tags']?.filter((tag) => tag['task_id'] === successorId).map((tag) => tag['tag_id'])).toEqual(['tag-a']);
    // The blocker the completed task held is gone, which makes the blocked task a next action,
    // and leaving today's list moves the fold.
    expect(after['task_blockers']).toEqual([]);
    expect(columnsOf(taskRowOf(after, 't-blocked'), 'is_next_action', 'is_below_fold')).toEqual({ is_next_action: 1, is_below_fold: 1 });
  });

  it('the successor can be found by search once the completion has committed, though nothing after the commit reaches the file', async () => {
    const host = currentTransport();
    let committed = false;
    const restore = installTransport({
      invoke: (command, args) => {
        if (committed) return Promise.reject('command runner exited');
        const sent = host.invoke(command, args);
        if (command !== 'db_execute' || args['operation'] !== 'dal.commit') return sent;
        return sent.then((answer) => {
          committed = true;
          return answer;
        });
      },
    });
    let successorId: string | undefined;
    try {
      successorId = (await completeTask('t-rec', 'direct')).undoEntry?.cascadeProbe?.successorId;
    } finally {
      restore();
    }
    expect(committed).toBe(true);
    expect(successorId).toBeDefined();
    expect((await searchFTS('Water plants')).tasks.map((hit) => hit.id)).toContain(successorId);
  });

  it('undoing the completion leaves the rows later entries own below the successor, so redoing all brings them back', async () => {
    const store = undoStore;
    store.clear();
    const before = await read();
    const completed = await completeTask('t-rec', 'direct');
    const successorId = completed.undoEntry?.cascadeProbe?.successorId as string;
    store.push(completed.undoEntry as UndoEntry, { suppressToast: true });
    const child = await createTask({ title: 'Child', project_id: 'p-home', parent_task_id: successorId });
    store.push(child.undoEntry, { suppressToast: true });
    const tag = await createTag('beta');
    store.push(tag.undoEntry, { suppressToast: true });
    const tagged = await applyTagToTask(child.data.id, tag.data.id);
    store.push(tagged.undoEntry, { suppressToast: true });
    ids.add(successorId, child.data.id);
    const after = await read();

    for (let i = 0; i < 4; i += 1) await undoStore.undo();
    expect(snapshotDifferences(before, await read())).toEqual([]);
    for (let i = 0; i < 4; i += 1) await undoStore.redo();
    expect(undoStore.undoStack).toHaveLength(4);
    expect(snapshotDifferences(after, await read())).toEqual([]);
    expect(columnsOf(taskRowOf(after, child.data.id), 'parent_task_id', 'deleted_at')).toEqual({ parent_task_id: successorId, deleted_at: null });
  });

  it('undo takes the successor away with every row that names its subtree, and leaves nothing of it live', async () => {
    const completed = await completeTask('t-rec', 'direct');
    const entry = completed.undoEntry;
    if (!entry) throw new Error('no entry');
    const successorId = entry.cascadeProbe?.successorId as string;
    const store = undoStore;
    store.clear();
    store.push(entry, { suppressToast: true });
    // Rows without an entry on the stack: a live child, blockers either way and a capture.
    const child = await createTask({ title: 'Child', project_id: 'p-home', parent_task_id: successorId });
    await systemMutate('tasks.insert_into_task_blockers_2', ['b-child', child.data.id, 't-blocked']);
    await systemMutate('tasks.insert_into_task_blockers_2', ['b-other', 't-blocked', child.data.id]);
    await systemMutate('tasks.insert_into_blocker_removal_captures', [
      'c-1', successorId, 'b-gone', 't-blocked', 'local-user', 'task', successorId, null, '2024-03-06 08:00:00', '2024-03-06T08:00:00.000Z',
    ]);
    await undoStore.undo();
    const subtree = [successorId, child.data.id];
    const rows = await query<{ deleted_at: string | null }>('task_row_restore.select_tasks_by_ids', ['local-user', ...subtree]);
    expect(rows.filter((row) => row.deleted_at === null)).toEqual([]);
    expect(await query('task_row_restore.select_task_tags_by_ids', [successorId])).toEqual([]);
    expect(await query('task_row_restore.select_task_blockers_by_ids', [...subtree, ...subtree])).toEqual([]);
    expect(await query('task_row_restore.select_blocker_removal_captures_by_ids', [...subtree, ...subtree, ...subtree])).toEqual([]);
    expect((await read())['tasks']?.find((row) => row['id'] === 't-rec')?.['state']).toBe('active');
  });

  it("the completion's own undo, pressed after a rename, reopens the task and keeps the new title", async () => {
    const store = undoStore;
    store.clear();
    const completed = await completeTask('t-rec', 'direct');
    store.push(completed.undoEntry as UndoEntry, { suppressToast: true });
    const renamed = await updateTask('t-rec', { title: 'Water the ferns' });
    store.push(renamed.undoEntry as UndoEntry, { suppressToast: true });
    await undoStore.undo(completed.undoEntry?.id);
    expect(columnsOf(taskRowOf(await read(), 't-rec'), 'state', 'task_type', 'title')).toEqual({
      state: 'active',
      task_type: 'recurring',
      title: 'Water the ferns',
    });
  });

  it('a rule that ends before the next date completes the task without a successor', async () => {
    const { result } = await checkUndoRedo(read, () => completeRecurringTask('t-ending'));
    expect(result.undoEntry?.cascadeProbe).toBeUndefined();
    expect(result.undoEntry?.forwardOps.map((op) => op.operationId)).not.toContain('recurrence.insert_into_tasks_spawn');
  });

  it('a rule that no longer reads completes the task as a plain completion', async () => {
    const { after, result } = await checkUndoRedo(read, () => completeTask('t-unreadable', 'direct'));
    expect(taskRowOf(after, 't-unreadable')?.['state']).toBe('completed');
    expect(result.undoEntry?.cascadeProbe).toBeUndefined();
  });

  it('a recurring task without a rule is refused before any write', async () => {
    await expect(completeRecurringTask('t-norule')).rejects.toThrow(NO_RECURRENCE_RULE);
    await expect(completeRecurringTask('nowhere')).rejects.toThrow('Task not found');
  });

  it('a routine item goes on to its routine chain', async () => {
    const { result, after } = await checkUndoRedo(read, () => completeRecurringTask('m1'));
    expect(result.undoEntry?.label).toBe('Resolved Stretch');
    expect(taskRowOf(after, 'm1')?.['routine_task_state']).toBe('done');
  });
});
