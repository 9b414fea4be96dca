/** Sorts every sibling list of a tree on its own and stores the order as one undoable change. */
import { batch } from '../../data';
import { getBlockerCountsByTaskIds } from '../../domain/blockers';
import type { Task } from '../../domain/task-record';
import { undoStore } from '../../domain/undo-store';
import { announce } from '../../shell/notices/announce';
import { TASK_COLUMNS } from '../columns/column-registry';
import { positionBatchOps, sortKeyMoves, type KeyMove } from '../grid/apply-sort';
import { compareTasksForSort, sortAnnouncement, type SortableTask, type SortPair } from '../grid/task-sort';

type SortNode = SortableTask & Pick<Task, 'id' | 'tree_position'> & { children: SortNode[] };

const labelOf = (columnId: string) => TASK_COLUMNS.find((column) => column.id === columnId)?.label ?? columnId;

function allIds(nodes: readonly SortNode[]): string[] {
  return nodes.flatMap((node) => [node.id, ...allIds(node.children)]);
}

/** The key changes of one sibling list, sorted on its own. */
function listMoves(siblings: readonly SortNode[], pair: SortPair, blockers: ReadonlyMap<string, number>): KeyMove[] {
  const { primary, secondary } = pair;
  if (!primary || siblings.length < 2) return [];
  // Tree rows carry no tag count, so a sort by tags keeps the order.
  const counted = (node: SortNode) => ({ ...node, tag_count: undefined, blocker_count: blockers.get(node.id) ?? 0 });
  const sorted = [...siblings].sort((a, b) => compareTasksForSort(counted(a), counted(b), primary, secondary));
  return sortKeyMoves(siblings, sorted, (node) => node.tree_position);
}

export function treeSortMoves(nodes: readonly SortNode[], pair: SortPair, blockers: ReadonlyMap<string, number>): KeyMove[] {
  const lists: (readonly SortNode[])[] = [];
  const walk = (list: readonly SortNode[]) => {
    lists.push(list);
    for (const node of list) walk(node.children);
  };
  walk(nodes);
  return lists.flatMap((list) => listMoves(list, pair, blockers));
}

export async function sortTree(
  nodes: readonly SortNode[],
  pair: SortPair,
  view: { entityType: string; entityId: string },
): Promise<boolean> {
  if (!pair.primary) return false;
  const blockers = await getBlockerCountsByTaskIds(allIds(nodes));
  const moves = treeSortMoves(nodes, pair, blockers);
  announce(sortAnnouncement(pair, labelOf));
  if (moves.length === 0) return false;
  const { undoEntry } = await batch({
    label: `Sort tree by ${labelOf(pair.primary.columnId)}`,
    entityType: view.entityType,
    entityId: view.entityId || 'batch-tree-sort',
    toastClass: 'edit',
    async perform(db) {
      const ops = positionBatchOps('tree_position', moves);
      for (const op of ops.forwardOps) await db.execute(op.operationId, op.params, op.identifiers);
      return { result: undefined, ...ops };
    },
  });
  if (undoEntry) undoStore.push(undoEntry);
  return true;
}
