/** Where an anchored popover sits: under its trigger, flipped above when only that fits. */
export interface Rect {
  top: number;
  bottom: number;
  left: number;
}
export interface Size {
  width: number;
  height: number;
}

const EDGE = 8;
const GAP = 4;

export function placePopover(trigger: Rect, size: Size, viewport: Size): { top: number; left: number } {
  const left = Math.max(EDGE, Math.min(trigger.left, viewport.width - EDGE - size.width));
  const below = trigger.bottom + GAP;
  const above = trigger.top - size.height - GAP;
  if (below + size.height > viewport.height - EDGE && above >= EDGE) return { top: above, left };
  return { top: Math.max(EDGE, Math.min(below, viewport.height - EDGE - size.height)), left };
}
