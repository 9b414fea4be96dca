/** Where a moved row lands among its neighbours, for drops and typed positions. */

export interface ReorderTarget {
  movedId: string;
  beforeId: string | null;
  afterId: string | null;
}

/** The neighbours a row gets when moved from one index to another; null when nothing moves. */
export function reorderTarget(ids: readonly string[], from: number, to: number): ReorderTarget | null {
  if (from === to || from < 0 || to < 0 || from >= ids.length || to >= ids.length) return null;
  const moved = [...ids];
  const [id] = moved.splice(from, 1);
  moved.splice(to, 0, id as string);
  return { movedId: id as string, beforeId: moved[to - 1] ?? null, afterId: moved[to + 1] ?? null };
}

/** A typed 1-based position, clamped to the rows; null when it equals the current one. */
export function typedPositionTarget(ids: readonly string[], from: number, position: number): ReorderTarget | null {
  const to = Math.min(Math.max(Math.trunc(position) - 1, 0), ids.length - 1);
  return reorderTarget(ids, from, to);
}
