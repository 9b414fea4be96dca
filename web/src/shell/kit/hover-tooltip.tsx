import { useEffect, useLayoutEffect, useRef, useState, type PointerEvent, type ReactNode } from 'react';
import { createPortal } from 'react-dom';

const OPEN_DELAY_MS = 300;
const SIDE_OFFSET = 4;
const EDGE = 8;

export interface Box {
  top: number;
  bottom: number;
  left: number;
  width: number;
}

/** Above the trigger and centred on it; below when there is no room above; kept inside the window. */
export function hoverTooltipPosition(trigger: Box, tip: { width: number; height: number }, viewport: { width: number }) {
  const above = trigger.top - SIDE_OFFSET - tip.height;
  const side = above >= EDGE ? 'top' : 'bottom';
  const top = side === 'top' ? above : trigger.bottom + SIDE_OFFSET;
  const centred = trigger.left + trigger.width / 2 - tip.width / 2;
  const left = Math.max(EDGE, Math.min(centred, viewport.width - tip.width - EDGE));
  return { top, left, side } as const;
}

let nextId = 0;

function Bubble({ id, text, anchor, onClose }: { id: string; text: string; anchor: HTMLElement; onClose: () => void }) {
  const ref = useRef<HTMLDivElement | null>(null);
  const [at, setAt] = useState<ReturnType<typeof hoverTooltipPosition> | null>(null);

  useLayoutEffect(() => {
    const tip = ref.current;
    if (!tip) return;
    setAt(hoverTooltipPosition(anchor.getBoundingClientRect(), tip.getBoundingClientRect(), { width: window.innerWidth }));
  }, [anchor]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onClose();
    };
    document.addEventListener('keydown', onKey, true);
    window.addEventListener('scroll', onClose, true);
    return () => {
      document.removeEventListener('keydown', onKey, true);
      window.removeEventListener('scroll', onClose, true);
    };
  }, [onClose]);

  return createPortal(
    <div
      ref={ref}
      id={id}
      role="tooltip"
      className="kit-tooltip kit-hover-tooltip"
      data-side={at?.side}
      style={{ top: at?.top ?? 0, left: at?.left ?? 0, visibility: at ? 'visible' : 'hidden' }}
    >
      {text}
    </div>,
    document.body,
  );
}

/**
 * A text tooltip for a button drawn once per row. Until it opens it is a flag and two refs, and
 * the trigger stays the same element throughout, so no click or focus is lost to it. Opens after
 * a hover delay or at once on keyboard focus; closes on leaving, pressing, blur, Escape or scroll.
 */
interface TooltipState {
  timer: ReturnType<typeof setTimeout> | undefined;
  trigger: HTMLElement | null;
  pressed: boolean;
  id: string;
  close: () => void;
}

export function useHoverTooltip(text: string | undefined) {
  const [open, setOpen] = useState(false);
  // One ref for all of it: every row holds a few of these.
  const ref = useRef<TooltipState | null>(null);
  if (ref.current === null) {
    const own: TooltipState = { timer: undefined, trigger: null, pressed: false, id: '', close: () => {} };
    own.close = () => {
      clearTimeout(own.timer);
      setOpen(false);
    };
    ref.current = own;
  }
  const state = ref.current;
  const { close } = state;
  const show = (trigger: HTMLElement) => {
    clearTimeout(state.timer);
    state.trigger = trigger;
    if (!state.id) state.id = `kit-hover-tooltip-${(nextId += 1)}`;
    setOpen(true);
  };

  if (!text) return { triggerProps: {}, tooltip: null as ReactNode, close };
  const { trigger, id } = state;
  return {
    triggerProps: {
      'aria-describedby': open ? id : undefined,
      onPointerEnter: (event: PointerEvent<HTMLElement>) => {
        if (event.pointerType === 'touch') return;
        const target = event.currentTarget;
        clearTimeout(state.timer);
        state.timer = setTimeout(() => target.isConnected && show(target), OPEN_DELAY_MS);
      },
      onPointerLeave: close,
      onPointerDown: () => {
        state.pressed = true;
        close();
      },
      onFocus: (event: { currentTarget: HTMLElement }) => {
        // Focus that a press brought stays quiet, as it does for a click.
        if (!state.pressed) show(event.currentTarget);
        state.pressed = false;
      },
      onBlur: () => {
        state.pressed = false;
        close();
      },
    },
    tooltip: open && trigger ? <Bubble id={id} text={text} anchor={trigger} onClose={close} /> : null,
    close,
  };
}
