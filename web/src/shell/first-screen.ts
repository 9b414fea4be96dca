/**
 * Tells the console, once per page load, that the first screen a user can act on is on the glass:
 * Daily with its rows, or the consent gate. The start-up benchmark stops its clock at this line.
 */
let marked = false;
let drawn = false;
let waiting: (() => void)[] = [];

export function markFirstScreenDrawn(screen: 'daily' | 'consent gate'): void {
  if (marked) return;
  marked = true;
  // The first callback runs before the frame holding the new rows is drawn, the second after it.
  requestAnimationFrame(() =>
    requestAnimationFrame(() => {
      console.info(`[boot] first screen drawn after ${Math.round(performance.now())} ms (${screen})`);
      drawn = true;
      const due = waiting;
      waiting = [];
      // Each in a task of its own, after the frame, so none holds up the next.
      for (const work of due) setTimeout(work, 0);
    }),
  );
}

/** Runs `work` once the first screen is drawn (at once when it already is): start-up work that may wait. */
export function whenFirstScreenDrawn(work: () => void): void {
  if (drawn) setTimeout(work, 0);
  else waiting.push(work);
}
