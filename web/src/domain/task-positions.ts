/**
 * The three task orders kept as order keys: the daily insertion place and the rebalancing that
 * keeps keys short. Rebalancing is upkeep and never part of an undo entry.
 */
import { query, systemMutate, type SelectOperationName, type SqlParam } from '../data';
import { evenKeys, keyBetween, needsRebalance } from './order-keys';

export type PositionColumn = 'tree_position' | 'flat_position' | 'daily_position';

const REBALANCE_READS: Readonly<Record<PositionColumn, SelectOperationName>> = {
  daily_position: 'tasks.select_tasks_rebalance_daily',
  flat_position: 'tasks.select_tasks_rebalance_flat',
  tree_position: 'tasks.select_tasks_rebalance_tree',
};

/** A task order's rows with their keys, in that order; the parameters are those of `rebalancePositions`. */
export async function readPositionList(column: PositionColumn, params: readonly SqlParam[]): Promise<{ id: string; position: string | null }[]> {
  const rows = await query<{ id: string } & Record<PositionColumn, string | null>>(REBALANCE_READS[column], params);
  return rows.map((row) => ({ id: row.id, position: row[column] }));
}

/**
 * Rewrites a list with even keys when any key has grown past the limit. The parameters are
 * those of the column's read: the user id (daily), the project id (flat), or the project id
 * and the parent id (tree).
 */
export async function rebalancePositions(column: PositionColumn, params: readonly SqlParam[]): Promise<void> {
  const rows = await query<{ id: string } & Record<PositionColumn, string | null>>(REBALANCE_READS[column], params);
  const keys = rows.map((row) => row[column]);
  if (!needsRebalance(keys)) return;
  const fresh = evenKeys(rows);
  for (const [index, row] of rows.entries()) {
    const key = fresh[index] ?? null;
    if (key === row[column]) continue;
    await systemMutate('tasks.update_tasks_21', [key, row.id], { position_column: column });
  }
}

export interface DailyListEntry {
  project_id: string;
  daily_position: string | null;
  is_below_fold: number;
}

/** Where a task of the project joins today's list: after the project's last task there, else at the end. */
export function mintDailyInsertionPosition(
  todayList: readonly DailyListEntry[],
  projectId: string,
): { position: string; isBelowFold: number } {
  let lastOfProject = -1;
  todayList.forEach((entry, index) => {
    if (entry.project_id === projectId) lastOfProject = index;
  });
  if (lastOfProject >= 0) {
    const anchor = todayList[lastOfProject] as DailyListEntry;
    const next = todayList[lastOfProject + 1];
    return {
      position: keyBetween(anchor.daily_position, next ? next.daily_position : null),
      isBelowFold: anchor.is_below_fold === 1 ? 1 : 0,
    };
  }
  const last = todayList[todayList.length - 1];
  return { position: keyBetween(last ? last.daily_position : null, null), isBelowFold: 0 };
}
