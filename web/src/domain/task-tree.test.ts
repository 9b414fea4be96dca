import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { getDatabase, LOCAL_USER_ID, query } from '../data';
import { keyAfter } from './order-keys';
import {
  CROSS_PROJECT_MOVE,
  CROSS_ROUTINE_REPARENT,
  getAncestors,
  getSubtree,
  getSubtreeRows,
  getTaskTree,
  mintDailyInsertionPosition,
  MOVE_CIRCULAR,
  moveTaskToParent,
  OWN_PARENT,
  rebalancePositions,
  REPARENT_CIRCULAR,
  reorderTask,
  reorderTaskBetween,
  reparentTask,
  taskTreeOf,
  type TaskTreeNode,
} from './task-tree';
import { getTasksForProject } from './task-reads';
import { scenarioEngines, SCENARIO_TIMEOUT } from './testing/engines';
import { checkUndoRedo, taskRows } from './testing/scenario';

const ALL = ['r1', 'c1', 'g1', 'c2', 'r2', 'd1', 'e1', 'x1', 'h1', 'm1', 'm2'];
const rows = taskRows(() => ALL);

function shape(nodes: TaskTreeNode[]): unknown[] {
  return nodes.map((node) => [node.id, node.depth, shape(node.children)]);
}

async function row(id: string) {
  const [found] = await query<Record<string, unknown>>('task_row_restore.select_tasks_by_ids', [LOCAL_USER_ID, id]);
  return found;
}

describe('mintDailyInsertionPosition', () => {
  const list = [
    { project_id: 'a', daily_position: 'a0', is_below_fold: 0 },
    { project_id: 'b', daily_position: 'a1', is_below_fold: 1 },
    { project_id: 'a', daily_position: 'a2', is_below_fold: 1 },
    { project_id: 'c', daily_position: 'a3', is_below_fold: 1 },
  ];
  it.each([
    ['after the last task of the project, keeping its fold', 'a', { position: 'a2V', isBelowFold: 1 }],
    ['after the last task of the list when the project is last', 'c', { position: 'a4', isBelowFold: 1 }],
    ['at the end and above the fold for a project not on the list', 'z', { position: 'a4', isBelowFold: 0 }],
  ])('goes %s', (_case, project, expected) => {
    expect(mintDailyInsertionPosition(list, project)).toEqual(expected);
  });
  it('starts an empty list at the first key', () => {
    expect(mintDailyInsertionPosition([], 'a')).toEqual({ position: 'a0', isBelowFold: 0 });
  });
});

for (const engine of scenarioEngines()) {
  describe(`the task tree on the ${engine.name} database`, { timeout: SCENARIO_TIMEOUT }, () => {
    beforeAll(() => engine.start(), SCENARIO_TIMEOUT);
    afterAll(() => engine.stop());
    beforeEach(async () => {
      await engine.open('tree');
    }, SCENARIO_TIMEOUT);

    it('reads the tree, subtrees and ancestors, leaving out deleted and archived rows', async () => {
      // The child of a deleted row has no parent among the rows, so it stands at the top.
      expect(shape(await getTaskTree('p-work'))).toEqual([
        ['e1', 0, []],
        ['r1', 0, [['c1', 1, [['g1', 2, []]]], ['c2', 1, []]]],
        ['r2', 0, []],
      ]);
      const [first] = await getTaskTree('p-work');
      expect(first?.is_routine).toBe(0);
      expect((await getTaskTree('p-routine')).map((node) => node.is_routine)).toEqual([1, 1]);
      expect(shape(await getSubtree('r1'))).toEqual([['c1', 0, [['g1', 1, []]]], ['c2', 0, []]]);
      expect((await getSubtreeRows('r1')).map((r) => r.id)).toEqual(['c1', 'g1', 'c2']);
      // The walk stops at the deleted child, so its own child is not part of the subtree.
      expect(await getSubtreeRows('r2')).toEqual([]);
      expect(await getAncestors('g1')).toEqual([
        { id: 'r1', title: 'Root one' },
        { id: 'c1', title: 'Child one' },
      ]);
      expect(await getAncestors('e1')).toEqual([]);
      expect(await getAncestors('r1')).toEqual([]);
    });

    it('builds from the visible rows the same tree it reads, archived rows left out', async () => {
      for (const project of ['p-work', 'p-routine']) {
        expect(taskTreeOf(await getTasksForProject(project))).toEqual(await getTaskTree(project));
      }
    });

    it('moves a task under another parent and back, keeping its key', async () => {
      const { entry } = await checkUndoRedo(rows, () => moveTaskToParent('c2', 'r2'));
      expect(entry).toMatchObject({ label: 'Moved Child two', toastClass: 'edit', entityType: 'task', entityId: 'c2' });
      expect(await row('c2')).toMatchObject({ parent_task_id: 'r2', tree_position: 'a1' });
      await checkUndoRedo(rows, () => moveTaskToParent('g1', null));
      expect(await row('g1')).toMatchObject({ parent_task_id: null });
    });

    it('reparents with a key after every sibling, archived ones included', async () => {
      const { entry } = await checkUndoRedo(rows, () => reparentTask('g1', null));
      expect(entry.label).toBe('Moved task to top level');
      expect(await row('g1')).toMatchObject({ parent_task_id: null, tree_position: keyAfter('a2') });
      const under = await checkUndoRedo(rows, () => reparentTask('r2', 'r1'));
      expect(under.entry.label).toBe('Moved task under parent');
      expect(await row('r2')).toMatchObject({ parent_task_id: 'r1', tree_position: 'a2' });
    });

    it.each([
      ['its own grandchild (move)', () => moveTaskToParent('r1', 'g1'), MOVE_CIRCULAR],
      ['itself (move)', () => moveTaskToParent('r1', 'r1'), MOVE_CIRCULAR],
      ['its own grandchild (reparent)', () => reparentTask('r1', 'g1'), REPARENT_CIRCULAR],
      ['a child below a deleted row (reparent)', () => reparentTask('r2', 'e1'), REPARENT_CIRCULAR],
      ['itself (reparent)', () => reparentTask('r1', 'r1'), OWN_PARENT],
      ['a task of another project (move)', () => moveTaskToParent('h1', 'r1'), CROSS_PROJECT_MOVE],
      ['a task of another project (reparent)', () => reparentTask('h1', 'r1'), CROSS_PROJECT_MOVE],
      ['a task outside the routine (reparent)', () => reparentTask('m2', 'r1'), CROSS_ROUTINE_REPARENT],
      ['a missing task', () => reparentTask('nope', null), 'Task not found'],
    ])('refuses a move under %s before writing', async (_case, move, message) => {
      const before = await rows();
      await expect(move()).rejects.toThrow(message);
      expect(await rows()).toEqual(before);
    });

    it('swaps two keys and places a task between two others', async () => {
      const swap = await checkUndoRedo(rows, () => reorderTask('c1', 'c2'));
      expect(swap.entry.label).toBe('Reordered Child one');
      expect([(await row('c1'))?.['tree_position'], (await row('c2'))?.['tree_position']]).toEqual(['a1', 'a0']);

      await checkUndoRedo(rows, () => reorderTaskBetween('h1', 'daily_position', 'r1', 'g1'));
      expect((await row('h1'))?.['daily_position']).toBe('a0V');
      await checkUndoRedo(rows, () => reorderTaskBetween('r1', 'flat_position', 'r2', null));
      expect((await row('r1'))?.['flat_position']).toBe('a5');
      await expect(reorderTaskBetween('r1', 'flat_position', 'c2', 'c1')).rejects.toThrow('a3 >= a1');
    });

    it('places a task between two that share a key by keying their list afresh, undone as one change', async () => {
      const flat = async () => (await query<{ id: string; flat_position: string }>('tasks.select_tasks_rebalance_flat', ['p-work']));
      const c1 = (await row('c1'))?.['flat_position'] as string;
      await getDatabase().execute('tasks.update_tasks_21', [c1, 'c2'], { position_column: 'flat_position' });
      const { entry } = await checkUndoRedo(rows, () => reorderTaskBetween('r2', 'flat_position', 'c1', 'c2'));
      expect(entry.forwardOps.length).toBeGreaterThan(1);
      const list = await flat();
      const ids = list.map((item) => item.id);
      expect(ids.slice(ids.indexOf('c1'), ids.indexOf('c1') + 3)).toEqual(['c1', 'r2', 'c2']);
      expect(new Set(list.map((item) => item.flat_position)).size).toBe(list.length);
    });

    it('rebalances a list only when a key is longer than 35 characters', async () => {
      const flat = () => query('tasks.select_tasks_rebalance_flat', ['p-work']);
      const setKey = (key: string) =>
        getDatabase().execute('tasks.update_tasks_21', [key, 'c1'], { position_column: 'flat_position' });
      await setKey(`a0${'V'.repeat(33)}`);
      const kept = await flat();
      await rebalancePositions('flat_position', ['p-work']);
      expect(await flat()).toEqual(kept);
      await setKey(`a0${'V'.repeat(34)}`);
      await rebalancePositions('flat_position', ['p-work']);
      expect(await flat()).toEqual(
        ['r1', 'c1', 'g1', 'c2', 'r2', 'e1', 'x1'].map((id, i) => ({ id, flat_position: `a${i}` })),
      );
    });
  });
}
