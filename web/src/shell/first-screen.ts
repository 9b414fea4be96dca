/**
 * Tells the console, once per page load, that the first screen a user can act on is on the glass:
 * Daily with its rows, or the consent gate. The start-up benchmark stops its clock at this line.
 */
let marked = false;

export function markFirstScreenDrawn(screen: 'daily' | 'consent gate'): void {
  if (marked) return;
  marked = true;
  // The first callback runs before the frame holding the new rows is drawn, the second after it.
  requestAnimationFrame(() =>
    requestAnimationFrame(() => console.info(`[boot] first screen drawn after ${Math.round(performance.now())} ms (${screen})`)),
  );
}
