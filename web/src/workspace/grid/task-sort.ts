/** Column sorts of the flat grid: one key per column, a stable two-level comparison, header clicks. */
import type { Task } from '../../domain/task-record';

export type SortDirection = 'ascending' | 'descending';
export interface ColumnSort {
  columnId: string;
  direction: SortDirection;
}
export interface SortPair {
  primary: ColumnSort | null;
  secondary: ColumnSort | null;
}

/** A task as the sort sees it: the row plus the counts read for the rows on display. */
export type SortableTask = Pick<
  Task,
  | 'title'
  | 'due_date'
  | 'planned_date'
  | 'resolved_date'
  | 'energy_level'
  | 'is_next_action'
  | 'time_estimate'
  | 'project_id'
  | 'waiting_for'
  | 'needs_breakdown'
  | 'recurrence_rule'
> & { tag_count?: number; blocker_count?: number };

export type SortKey = string | number | null;

/** Gives the rule's summary text, or null when the rule is absent or unreadable. */
export type RuleSummary = (rule: string | null) => string | null;

const ENERGY_RANK: Record<string, number> = { high: 0, medium: 1, low: 2 };

function pointInTime(date: string | null): number | null {
  if (!date) return null;
  const time = new Date(date.length === 10 ? `${date}T00:00:00` : date).getTime();
  return Number.isNaN(time) ? null : time;
}

export function taskSortKey(task: SortableTask, columnId: string, summary: RuleSummary = () => null): SortKey {
  switch (columnId) {
    case 'name':
      return task.title.toLowerCase();
    case 'date': {
      const due = pointInTime(task.due_date);
      const planned = pointInTime(task.planned_date);
      if (due === null) return planned;
      return planned === null ? due : Math.min(due, planned);
    }
    case 'resolved':
      return pointInTime(task.resolved_date);
    case 'energy':
      return task.energy_level ? (ENERGY_RANK[task.energy_level] ?? 99) : null;
    case 'workflow_status':
      return task.is_next_action ? 0 : 1;
    case 'time':
      return task.time_estimate === null ? null : Number(task.time_estimate);
    case 'project':
      return task.project_id;
    case 'tags':
      return task.tag_count ?? 0;
    case 'conditions':
      if ((task.blocker_count ?? 0) > 0) return 1;
      if (task.waiting_for) return 2;
      return task.needs_breakdown ? 3 : 0;
    case 'recurrence': {
      const text = summary(task.recurrence_rule);
      return text ? text.toLowerCase() : null;
    }
    default:
      return null;
  }
}

const collator = new Intl.Collator();

function compareKeys(a: SortKey, b: SortKey, direction: SortDirection): number {
  if (a === null && b === null) return 0;
  if (a === null || b === null) {
    const nullLast = a === null ? 1 : -1;
    return direction === 'ascending' ? nullLast : -nullLast;
  }
  const order = typeof a === 'number' && typeof b === 'number' ? a - b : collator.compare(String(a), String(b));
  const sign = Math.sign(order);
  return direction === 'ascending' ? sign : -sign;
}

export function compareTasksForSort(
  a: SortableTask,
  b: SortableTask,
  primary: ColumnSort,
  secondary: ColumnSort | null,
  summary?: RuleSummary,
): number {
  const first = compareKeys(taskSortKey(a, primary.columnId, summary), taskSortKey(b, primary.columnId, summary), primary.direction);
  if (first !== 0 || !secondary) return first;
  return compareKeys(
    taskSortKey(a, secondary.columnId, summary),
    taskSortKey(b, secondary.columnId, summary),
    secondary.direction,
  );
}

/** The sort a header click asks for. */
export function nextSortOnClick(current: SortPair, columnId: string, shift: boolean): SortPair {
  const { primary, secondary } = current;
  if (shift && primary && primary.columnId !== columnId) {
    const reversed = secondary?.columnId === columnId && secondary.direction === 'ascending' ? 'descending' : 'ascending';
    return { primary, secondary: { columnId, direction: secondary?.columnId === columnId ? reversed : 'ascending' } };
  }
  const wasAscending = primary?.columnId === columnId && primary.direction === 'ascending';
  return { primary: { columnId, direction: wasAscending ? 'descending' : 'ascending' }, secondary: null };
}

export function sortAnnouncement(pair: SortPair, labelOf: (id: string) => string): string {
  const { primary, secondary } = pair;
  if (!primary) return '';
  if (!secondary) return `Sorted by ${labelOf(primary.columnId)} ${primary.direction}`;
  return `Sorted by ${primary.columnId} ${primary.direction}, then by ${secondary.columnId} ${secondary.direction}`;
}

/**
 * The new keys of the displayed rows after a sort: their own keys, in key order, handed out in the
 * sorted order, so no hidden sibling ever shares a key with a moved row.
 */
export function reuseKeysInSortedOrder<T extends { id: string }>(
  displayed: readonly T[],
  sorted: readonly T[],
  keyOf: (row: T) => string | null,
): { id: string; oldKey: string | null; newKey: string | null }[] {
  const keys = displayed.map(keyOf).sort((x, y) => (x === y ? 0 : x === null ? 1 : y === null ? -1 : x < y ? -1 : 1));
  return sorted.map((row, index) => ({ id: row.id, oldKey: keyOf(row), newKey: keys[index] ?? null }));
}
