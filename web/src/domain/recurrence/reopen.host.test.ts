// Reopening completed generations of a recurring task on the real host, with the whole database
// compared around the undo and redo. The chain's first task has the id "t-rec", which sorts after
// every generated id. The clock is pinned to Wednesday 2024-03-06 09:00.
import { describe, expect, it } from 'vitest';
import type { Row } from '../../data';
import { tableRows } from '../../data/migrations/testing';
import { hostEngine, hostEngineReady } from '../testing/engines';
import { useFixtureDatabase } from '../testing/pinned-scenario';
import { checkUndoRedo, type Snapshot } from '../testing/scenario';
import { applyTagToTask } from '../tags';
import { completeTask, uncompleteTask } from '../task-completion';
import { createTask } from '../task-creation';
import { getTask } from '../task-reads';
import { moveTaskToParent } from '../task-tree';

const engine = hostEngine();

describe.skipIf(!hostEngineReady)('reopening a recurring generation on the host', () => {
  useFixtureDatabase(engine, 'recurrence');

  const read = async (): Promise<Snapshot> => {
    const tables = tableRows(engine.file());
    delete tables['_migrations'];
    return tables as Snapshot;
  };
  const chain = (snapshot: Snapshot) =>
    (snapshot['tasks'] ?? []).filter((row: Row) => row['chain_id'] === 't-rec').map((row: Row) => `${String(row['id'])} ${String(row['state'])}`);

  /** Water plants completed twice, the first successor holding a tagged subtask. */
  async function twoGenerationsLater() {
    const first = await completeTask('t-rec', 'direct');
    const second = first.undoEntry?.cascadeProbe?.successorId as string;
    const sub = await createTask({ title: 'Sub', project_id: 'p-home', parent_task_id: second });
    await applyTagToTask(sub.data.id, 'tag-a');
    const completed = await completeTask(second, 'direct');
    const third = completed.undoEntry?.cascadeProbe?.successorId as string;
    return { second, third, sub: sub.data.id };
  }

  it.each([
    { reopened: 'second', removed: ['third'], generations: 1, relationTypes: [] },
    { reopened: 'first', removed: ['second', 'third', 'sub'], generations: 2, relationTypes: ['subtask'] },
  ] as const)('reopening the $reopened generation removes only what came after it', async ({ reopened, removed, generations, relationTypes }) => {
    const made = await twoGenerationsLater();
    const ids: Record<string, string> = { first: 't-rec', ...made };
    const { result, before, after } = await checkUndoRedo(read, () => uncompleteTask(ids[reopened] as string));
    expect(result.data).toEqual({ resolved: relationTypes.length > 0, relationTypes, generationsResolved: generations });
    const gone = new Set(removed.map((name) => ids[name]));
    const kept = (before['tasks'] ?? []).map((row) => String(row['id'])).filter((id) => !gone.has(id));
    expect((after['tasks'] ?? []).map((row) => String(row['id'])).sort()).toEqual(kept.sort());
    expect(chain(after)).toContain(`${ids[reopened]} active`);
    const naming = (table: string) => (after[table] ?? []).filter((row) => Object.values(row).some((value) => gone.has(value as string)));
    expect([...naming('task_tags'), ...naming('task_blockers'), ...naming('blocker_removal_captures')]).toEqual([]);
  });

  it('reopens a generation moved under its own successor, out in the successor\'s place', async () => {
    const completed = await completeTask('t-rec', 'direct');
    const successor = completed.undoEntry?.cascadeProbe?.successorId as string;
    const successorRow = await getTask(successor);
    await moveTaskToParent('t-rec', successor);
    const { result, before, after } = await checkUndoRedo(read, () => uncompleteTask('t-rec'));
    expect(result.data).toMatchObject({ generationsResolved: 1 });
    const reopened = (after['tasks'] ?? []).find((row) => row['id'] === 't-rec');
    expect(reopened).toMatchObject({
      state: 'active',
      parent_task_id: successorRow?.parent_task_id ?? null,
      tree_position: successorRow?.tree_position,
    });
    expect((after['tasks'] ?? []).map((row) => row['id'])).not.toContain(successor);
    expect((before['tasks'] ?? []).find((row) => row['id'] === 't-rec')).toMatchObject({ parent_task_id: successor });
  });
});
