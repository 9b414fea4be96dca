/** Moving a row of a management list to a typed position. */

export interface Neighbours {
  beforeId: string | null;
  afterId: string | null;
  /** The clamped 1-based position the row goes to. */
  ordinal: number;
}

/** The ids the row lands between, or null when it stays where it is. */
export function ordinalMove<T extends { id: string }>(typed: number, currentIndex: number, sorted: readonly T[]): Neighbours | null {
  if (sorted.length === 0) return null;
  const ordinal = Math.min(Math.max(Math.trunc(typed), 1), sorted.length);
  const target = ordinal - 1;
  if (target === currentIndex) return null;
  const idAt = (index: number) => sorted[index]?.id ?? null;
  if (target > currentIndex) return { beforeId: idAt(target), afterId: idAt(target + 1), ordinal };
  return { beforeId: target > 0 ? idAt(target - 1) : null, afterId: idAt(target), ordinal };
}

/** Rows in stored order: by `position`, compared as plain text. */
export function byPosition<T extends { position: string }>(rows: readonly T[]): T[] {
  return [...rows].sort((a, b) => (a.position < b.position ? -1 : a.position > b.position ? 1 : 0));
}

