/**
 * Runs `fn` once the frame being drawn is painted. A page that draws no frames (hidden) runs it
 * soon after all the same.
 */
export function afterPaint(fn: () => void): void {
  let ran = false;
  const run = () => {
    if (ran) return;
    ran = true;
    fn();
  };
  requestAnimationFrame(() => setTimeout(run, 0));
  setTimeout(run, 100);
}
