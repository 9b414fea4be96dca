import { useRef, type KeyboardEvent, type PointerEvent, type RefObject } from 'react';
import { useIsCoarsePointer } from './layout-mode';
import { PANEL_WIDTH_DEFAULT, PANEL_WIDTH_MAX, PANEL_WIDTH_MIN, setPanelWidth, usePanelStore, type PreferenceWriter } from './panel-store';

export const PANEL_MIN_PX = 280;
export const PRIMARY_MIN_PX = 320;
const KEY_STEP = 2;

/** Both regions keep their minimum width at this panel share of the row. */
export function fitsRow(percent: number, rowWidth: number): boolean {
  return (percent / 100) * rowWidth >= PANEL_MIN_PX && ((100 - percent) / 100) * rowWidth >= PRIMARY_MIN_PX;
}

export function PanelDivider({ rowRef, storeWidth }: { rowRef: RefObject<HTMLElement | null>; storeWidth: PreferenceWriter }) {
  const resize = (percent: number) => setPanelWidth(percent, storeWidth);
  const width = usePanelStore((s) => s.panelWidthPercent);
  const coarse = useIsCoarsePointer();
  const drag = useRef<{ startX: number; startWidth: number; pointerId: number } | null>(null);

  const rowWidth = () => rowRef.current?.getBoundingClientRect().width ?? 0;

  const onPointerDown = (event: PointerEvent<HTMLDivElement>) => {
    if (event.button !== 0) return;
    drag.current = { startX: event.clientX, startWidth: usePanelStore.getState().panelWidthPercent, pointerId: event.pointerId };
    event.currentTarget.setPointerCapture?.(event.pointerId);
    event.preventDefault();
  };

  const onPointerMove = (event: PointerEvent<HTMLDivElement>) => {
    const state = drag.current;
    if (!state || state.pointerId !== event.pointerId) return;
    const total = rowWidth();
    if (total <= 0) return;
    // The panel sits right of the divider, so moving left widens it.
    const next = state.startWidth + ((state.startX - event.clientX) / total) * 100;
    if (fitsRow(next, total)) resize(next);
  };

  const endDrag = (event: PointerEvent<HTMLDivElement>) => {
    if (drag.current?.pointerId !== event.pointerId) return;
    drag.current = null;
    event.currentTarget.releasePointerCapture?.(event.pointerId);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const current = usePanelStore.getState().panelWidthPercent;
    const total = rowWidth();
    if (event.key === 'ArrowLeft') {
      event.preventDefault();
      const next = current + KEY_STEP;
      if (((100 - next) / 100) * total >= PRIMARY_MIN_PX) resize(next);
    } else if (event.key === 'ArrowRight') {
      event.preventDefault();
      const next = current - KEY_STEP;
      if ((next / 100) * total >= PANEL_MIN_PX) resize(next);
    }
  };

  return (
    <div
      role="separator"
      tabIndex={0}
      aria-orientation="vertical"
      aria-label="Panel divider"
      aria-valuenow={width}
      aria-valuemin={PANEL_WIDTH_MIN}
      aria-valuemax={PANEL_WIDTH_MAX}
      data-slot="panel-divider"
      data-coarse={coarse ? 'true' : undefined}
      className="panel-divider"
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={endDrag}
      onPointerCancel={endDrag}
      onDoubleClick={() => resize(PANEL_WIDTH_DEFAULT)}
      onKeyDown={onKeyDown}
    />
  );
}
