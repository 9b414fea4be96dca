/** The option an arrow key makes active in a list of `count`, wrapping at the ends; null for other keys. */
export function arrowStep(key: string, active: number, count: number): number | null {
  if (count === 0 || (key !== 'ArrowDown' && key !== 'ArrowUp')) return null;
  return (active + (key === 'ArrowDown' ? 1 : -1) + count) % count;
}
