/** Which rows the grid's filters let through, flat and in the tree. */
import { isTaskResolved, type Task } from '../../domain/task-record';

export type ActiveFilter = 'active' | 'all';
export type ReadyFilter = 'ready' | 'all';

export interface GridFilters {
  active: ActiveFilter;
  ready: ReadyFilter;
  /** The filters count only where the grid offers them. */
  showActive: boolean;
  showReady: boolean;
}

type FilterRow = Pick<Task, 'state' | 'routine_task_state' | 'is_next_action'> & { isGhost?: boolean };
type FilterNode<T> = T & { children: FilterNode<T>[] };

export function passesFilters(task: FilterRow, filters: GridFilters): boolean {
  if (filters.showActive && filters.active === 'active' && isTaskResolved(task)) return false;
  if (filters.showReady && filters.ready === 'ready' && task.is_next_action !== 1) return false;
  return true;
}

export function filtersAreOff(filters: GridFilters): boolean {
  return (!filters.showActive || filters.active === 'all') && (!filters.showReady || filters.ready === 'all');
}

/** The flat rows on display; outside the archive, unresolved rows come first in flat view. */
export function filterFlatRows<T extends FilterRow>(
  rows: readonly T[],
  filters: GridFilters,
  options: { archived: boolean; viewMode: 'flat' | 'tree' },
): T[] {
  if (options.archived) return rows.filter((row) => !row.isGhost);
  const passing = rows.filter((row) => passesFilters(row, filters));
  if (options.viewMode !== 'flat') return passing;
  return [...passing.filter((row) => !isTaskResolved(row)), ...passing.filter((row) => isTaskResolved(row))];
}

/** A failing node hides its whole subtree. */
export function filterTree<T extends FilterRow>(nodes: readonly FilterNode<T>[], filters: GridFilters, archived: boolean): FilterNode<T>[] {
  if (archived || filtersAreOff(filters)) return [...nodes];
  return nodes.filter((node) => passesFilters(node, filters)).map((node) => ({ ...node, children: filterTree(node.children, filters, archived) }));
}

/** True when some passing node lies below a failing ancestor, so the filter hides a match. */
export function hasHiddenMatches<T extends FilterRow>(nodes: readonly FilterNode<T>[], filters: GridFilters): boolean {
  if (filtersAreOff(filters)) return false;
  const anyPassing = (list: readonly FilterNode<T>[]): boolean =>
    list.some((node) => passesFilters(node, filters) || anyPassing(node.children));
  return nodes.some((node) => (passesFilters(node, filters) ? hasHiddenMatches(node.children, filters) : anyPassing(node.children)));
}
