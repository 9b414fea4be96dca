export const RESIZE_LIVE_MIN = 48;
export const RESIZE_MAX = 400;
export const RESIZE_KEEP_MIN = 180;

export function liveSidebarWidth(startWidth: number, movedBy: number): number {
  return Math.min(RESIZE_MAX, Math.max(RESIZE_LIVE_MIN, startWidth + movedBy));
}

export type ResizeRelease = { kind: 'rail' } | { kind: 'width'; width: number };

/** Let go under the kept minimum, the sidebar folds to the rail and keeps its stored width. */
export function releaseSidebarWidth(width: number): ResizeRelease {
  if (width < RESIZE_KEEP_MIN) return { kind: 'rail' };
  return { kind: 'width', width: Math.round(Math.min(width, RESIZE_MAX)) };
}
