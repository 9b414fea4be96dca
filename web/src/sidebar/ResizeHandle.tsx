import { useRef, type KeyboardEvent, type PointerEvent } from 'react';
import { updatePreference } from '../shell/preferences';
import { liveSidebarWidth, releaseSidebarWidth } from './resize';

const KEY_STEP_PX = 16;

export interface ResizeHandleProps {
  width: number;
  onLiveWidth(width: number | null): void;
}

function settle(width: number): void {
  const outcome = releaseSidebarWidth(width);
  if (outcome.kind === 'rail') void updatePreference('sidebar_mode', 'rail');
  else void updatePreference('sidebar_width', outcome.width);
}

export function ResizeHandle({ width, onLiveWidth }: ResizeHandleProps) {
  const drag = useRef<{ startX: number; startWidth: number; current: number } | null>(null);

  const onPointerDown = (event: PointerEvent<HTMLDivElement>) => {
    event.preventDefault();
    event.currentTarget.setPointerCapture(event.pointerId);
    drag.current = { startX: event.clientX, startWidth: width, current: width };
  };
  const onPointerMove = (event: PointerEvent<HTMLDivElement>) => {
    const state = drag.current;
    if (!state) return;
    state.current = liveSidebarWidth(state.startWidth, event.clientX - state.startX);
    onLiveWidth(state.current);
  };
  const onPointerUp = () => {
    const state = drag.current;
    drag.current = null;
    if (!state) return;
    onLiveWidth(null);
    settle(state.current);
  };
  // The keyboard's way to the same widths: each press is a short drag and its release.
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key !== 'ArrowLeft' && event.key !== 'ArrowRight') return;
    event.preventDefault();
    settle(liveSidebarWidth(width, event.key === 'ArrowLeft' ? -KEY_STEP_PX : KEY_STEP_PX));
  };

  return (
    <div
      role="separator"
      aria-orientation="vertical"
      aria-label="Drag to resize sidebar"
      aria-valuenow={Math.round(width)}
      tabIndex={0}
      className="sidebar-resize-handle"
      data-slot="sidebar-resize-handle"
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={onPointerUp}
      onPointerCancel={onPointerUp}
      onKeyDown={onKeyDown}
    />
  );
}
