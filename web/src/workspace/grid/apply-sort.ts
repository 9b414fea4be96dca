/** Writes a column sort of the displayed rows as new position keys; never undone. */
import { batch, type Operation } from '../../data';
import { evenKeys } from '../../domain/order-keys';
import type { PositionColumn } from '../../domain/task-positions';
import { recordAction } from '../../services/action-trail';
import { getBlockerCountsByTaskIds } from '../../domain/blockers';
import { announce } from '../../shell/notices/announce';
import { compareTasksForSort, reuseKeysInSortedOrder, sortAnnouncement, type RuleSummary, type SortableTask, type SortPair } from './task-sort';

export function positionOp(column: PositionColumn, key: string, id: string): Operation {
  return { operationId: 'task_grid.update_tasks_position', params: [key, id], identifiers: { position_column: column } };
}

export interface KeyMove {
  id: string;
  oldKey: string | null;
  newKey: string;
}

/** The key changes that put the rows in sorted order, reusing the rows' own keys where they can. */
export function sortKeyMoves<T extends { id: string }>(displayed: readonly T[], sorted: readonly T[], keyOf: (row: T) => string | null): KeyMove[] {
  let moves = reuseKeysInSortedOrder(displayed, sorted, keyOf);
  const keys = moves.map((move) => move.newKey);
  // Rows without a key, or sharing one, cannot lend it out: they get fresh keys across the space.
  if (keys.includes(null) || new Set(keys).size !== keys.length) {
    const fresh = evenKeys(sorted);
    moves = moves.map((move, index) => ({ ...move, newKey: fresh[index] ?? null }));
  }
  return moves.filter((move): move is KeyMove => move.newKey !== null && move.newKey !== move.oldKey);
}

export function positionBatchOps(column: PositionColumn, moves: readonly KeyMove[]): { forwardOps: Operation[]; reverseOps: Operation[] } {
  return {
    forwardOps: moves.map((move) => positionOp(column, move.newKey, move.id)),
    reverseOps: moves.flatMap((move) => (move.oldKey === null ? [] : [positionOp(column, move.oldKey, move.id)])),
  };
}

export async function writeSortedPositions<T extends { id: string } & Partial<Record<PositionColumn, string | null>>>(
  displayed: readonly T[],
  sorted: readonly T[],
  column: PositionColumn,
  label: string,
): Promise<void> {
  const changed = sortKeyMoves(displayed, sorted, (row) => row[column] ?? null);
  if (changed.length === 0) return;
  const ops = positionBatchOps(column, changed);
  await batch({
    label: `Sorted by ${label}`,
    entityType: 'task',
    entityId: 'batch-sort',
    toastClass: 'edit',
    async perform(db) {
      for (const op of ops.forwardOps) await db.execute(op.operationId, op.params, op.identifiers);
      return { result: undefined, ...ops };
    },
  });
}

/**
 * Sorts the rows on display by the pair and stores the order; rows hidden by a filter keep their
 * keys. Blocker counts are read once for all displayed rows.
 */
export async function sortFlatGrid<T extends SortableTask & { id: string } & Partial<Record<PositionColumn, string | null>>>(
  displayed: readonly T[],
  pair: SortPair,
  options: { positionField: PositionColumn; tagCount: (id: string) => number; labelOf: (columnId: string) => string; summary?: RuleSummary },
): Promise<boolean> {
  const { primary, secondary } = pair;
  if (!primary) return false;
  const blockers = await getBlockerCountsByTaskIds(displayed.map((row) => row.id));
  const counted = displayed.map((row) => ({ row, keyed: { ...row, tag_count: options.tagCount(row.id), blocker_count: blockers.get(row.id) ?? 0 } }));
  const sorted = [...counted]
    .sort((a, b) => compareTasksForSort(a.keyed, b.keyed, primary, secondary, options.summary))
    .map((entry) => entry.row);
  await writeSortedPositions(displayed, sorted, options.positionField, options.labelOf(primary.columnId));
  recordAction('changed_sort');
  announce(sortAnnouncement(pair, options.labelOf));
  return true;
}
