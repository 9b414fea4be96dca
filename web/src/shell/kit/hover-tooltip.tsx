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
export function useHoverTooltip(text: string | undefined) {
  const [open, setOpen] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const state = useRef<{ trigger: HTMLElement | null; pressed: boolean; id: string }>({ trigger: null, pressed: false, id: '' });

  const close = useRef(() => {
    clearTimeout(timer.current);
    setOpen(false);
  }).current;
  const show = (trigger: HTMLElement) => {
    clearTimeout(timer.current);
    state.current.trigger = trigger;
    if (!state.current.id) state.current.id = `kit-hover-tooltip-${(nextId += 1)}`;
    setOpen(true);
  };

  if (!text) return { triggerProps: {}, tooltip: null as ReactNode, close };
  const { trigger, id } = state.current;
  return {
    triggerProps: {
      'aria-describedby': open ? id : undefined,
      onPointerEnter: (event: PointerEvent<HTMLElement>) => {
        if (event.pointerType === 'touch') return;
        const target = event.currentTarget;
        clearTimeout(timer.current);
        timer.current = setTimeout(() => target.isConnected && show(target), OPEN_DELAY_MS);
      },
      onPointerLeave: close,
      onPointerDown: () => {
        state.current.pressed = true;
        close();
      },
      onFocus: (event: { currentTarget: HTMLElement }) => {
        // Focus that a press brought stays quiet, as it does for a click.
        if (!state.current.pressed) show(event.currentTarget);
        state.current.pressed = false;
      },
      onBlur: () => {
        state.current.pressed = false;
        close();
      },
    },
    tooltip: open && trigger ? <Bubble id={id} text={text} anchor={trigger} onClose={close} /> : null,
    close,
  };
}
