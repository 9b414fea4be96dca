/** Which of today's rows the Daily view shows, and where the fold falls among them. */
import { RESOLVED_ROUTINE_TASK_STATES, type VisibleTask } from '../../domain/task-record';

export const ALL_DONE_MESSAGES = [
  'Maybe take a walk.',
  'Good time for a stretch.',
  'Touch some grass.',
  'Fresh air might feel nice.',
  'How about a break?',
  'Time well spent.',
  'Pause and breathe.',
  'Your future self thanks you.',
  'Rest is productive too.',
  'Step away for a bit.',
] as const;

let allDoneCounter = 0;

/** Each drawing of the all-done state takes the next message, round and round. */
export function nextAllDoneMessage(): string {
  const message = ALL_DONE_MESSAGES[allDoneCounter % ALL_DONE_MESSAGES.length] ?? ALL_DONE_MESSAGES[0];
  allDoneCounter += 1;
  return message;
}

type DailyRow = Pick<VisibleTask, 'state' | 'routine_task_state'>;

export function isShownOnDaily(row: DailyRow): boolean {
  if (row.routine_task_state === 'pending') return true;
  if (row.routine_task_state && (RESOLVED_ROUTINE_TASK_STATES as readonly string[]).includes(row.routine_task_state)) return false;
  return row.state === 'active';
}

/** The index of the first shown row below the fold, or the list's length when none is. */
export function foldIndexOf(shown: readonly Pick<VisibleTask, 'is_below_fold'>[]): number {
  const index = shown.findIndex((row) => row.is_below_fold === 1);
  return index === -1 ? shown.length : index;
}

export interface DailySlice<T> {
  visible: T[];
  hiddenCount: number;
  /** True when expanded and something lies past the fold, so "See less" applies. */
  canCollapse: boolean;
}

export function dailySlice<T extends Pick<VisibleTask, 'is_below_fold'>>(shown: readonly T[], expanded: boolean): DailySlice<T> {
  const fold = foldIndexOf(shown);
  if (expanded) return { visible: [...shown], hiddenCount: 0, canCollapse: fold < shown.length };
  return { visible: shown.slice(0, fold), hiddenCount: shown.length - fold, canCollapse: false };
}

export interface DropNeighbours {
  beforeId: string | null;
  afterId: string | null;
}

/**
 * Where a row dropped among the visible rows lands on the whole day. A drop at the bottom of a
 * collapsed list lands after the last visible row, so before the first hidden one rather than at
 * the very end of the day.
 */
export function dropNeighbours(
  all: readonly { id: string }[],
  visibleIds: readonly string[],
  movedId: string,
  drop: DropNeighbours,
): DropNeighbours {
  if (drop.afterId !== null) return drop;
  const visible = new Set(visibleIds);
  const rest = all.filter((row) => row.id !== movedId);
  const lastVisible = rest.reduce((last, row, position) => (visible.has(row.id) ? position : last), -1);
  return { beforeId: drop.beforeId, afterId: rest[lastVisible + 1]?.id ?? null };
}
