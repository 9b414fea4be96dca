// Row status changes on the real host: the toast they offer, the cascade to subtasks and its undo.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { createProject } from '../../domain/projects';
import { hostEngine, hostEngineReady } from '../../domain/testing/engines';
import { useFixtureDatabase } from '../../domain/testing/pinned-scenario';
import { createTask, getTask, updateTask } from '../../domain/tasks';
import { undoStore } from '../../domain/undo-store';
import { useToastStore } from '../../shell/notices/toast-store';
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
