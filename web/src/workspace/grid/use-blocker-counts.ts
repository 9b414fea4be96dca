/** Every row's blocker count in one read per load of the rows, instead of one read per row. */
import { useEffect, useState } from 'react';
import { getBlockerCountsByTaskIds } from '../../domain/blockers';

const NONE: ReadonlyMap<string, number> = new Map();

function sameCounts(a: ReadonlyMap<string, number>, b: ReadonlyMap<string, number>): boolean {
  if (a.size !== b.size) return false;
  for (const [id, count] of a) if (b.get(id) !== count) return false;
  return true;
}

/** `rows` is the screen's own row list: a new list means a reload, and the counts are read again. */
export function useBlockerCounts(ids: readonly string[], rows: unknown, enabled = true): ReadonlyMap<string, number> {
  const [counts, setCounts] = useState<ReadonlyMap<string, number>>(NONE);
  useEffect(() => {
    if (!enabled) return;
    let live = true;
    void getBlockerCountsByTaskIds(ids)
      // Unchanged counts keep the map the rows hold, so a reload that moved no blocker draws no row again.
      .then((map) => live && setCounts((current) => (sameCounts(current, map) ? current : map)))
      // A failed read leaves the last counts shown; the next change reads again.
      .catch(() => {});
    return () => {
      live = false;
    };
    // The ids are derived from the rows; a new row list is what asks for a new read.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [rows, enabled]);
  return counts;
}
