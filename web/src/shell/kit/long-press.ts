import { useCallback, useEffect, useRef, useState, type MouseEvent, type TouchEvent } from 'react';

export interface LongPressHandlers {
  onTouchStart(event: TouchEvent): void;
  onTouchMove(event: TouchEvent): void;
  onTouchEnd(): void;
  onTouchCancel(): void;
  /** Swallows the click that follows a long press; returns true when it did. */
  consumeClick(event: MouseEvent): boolean;
}

export function useLongPress(onLongPress: () => void, delay = 500, moveThreshold = 10): LongPressHandlers {
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const start = useRef<{ x: number; y: number } | null>(null);
  const fired = useRef(false);
  const callback = useRef(onLongPress);
  callback.current = onLongPress;

  const cancel = useCallback(() => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
    start.current = null;
  }, []);

  useEffect(() => cancel, [cancel]);

  return {
    onTouchStart(event) {
      const touch = event.touches[0];
      if (!touch) return;
      cancel();
      fired.current = false;
      start.current = { x: touch.clientX, y: touch.clientY };
      timer.current = setTimeout(() => {
        timer.current = null;
        fired.current = true;
        callback.current();
      }, delay);
    },
    onTouchMove(event) {
      const touch = event.touches[0];
      if (!touch || !start.current) return;
      if (Math.hypot(touch.clientX - start.current.x, touch.clientY - start.current.y) > moveThreshold) cancel();
    },
    onTouchEnd: cancel,
    onTouchCancel: cancel,
    consumeClick(event) {
      if (!fired.current) return false;
      fired.current = false;
      event.preventDefault();
      event.stopPropagation();
      return true;
    },
  };
}

/**
 * A tooltip that a long touch opens; it closes on a press outside the trigger, when the page is
 * hidden or when the window loses focus.
 */
export function useLongPressTooltip(onClick?: (event: MouseEvent) => void) {
  const [open, setOpen] = useState(false);
  const triggerRef = useRef<HTMLElement | null>(null);
  const press = useLongPress(() => setOpen(true));

  useEffect(() => {
    if (!open) return;
    const close = () => setOpen(false);
    const onPointerDown = (event: PointerEvent) => {
      if (triggerRef.current && event.target instanceof Node && triggerRef.current.contains(event.target)) return;
      close();
    };
    const onVisibility = () => {
      if (document.visibilityState === 'hidden') close();
    };
    document.addEventListener('pointerdown', onPointerDown, true);
    document.addEventListener('visibilitychange', onVisibility);
    window.addEventListener('blur', close);
    return () => {
      document.removeEventListener('pointerdown', onPointerDown, true);
      document.removeEventListener('visibilitychange', onVisibility);
      window.removeEventListener('blur', close);
    };
  }, [open]);

  return {
    open,
    setOpen,
    triggerRef,
    triggerProps: {
      onTouchStart: press.onTouchStart,
      onTouchMove: press.onTouchMove,
      onTouchEnd: press.onTouchEnd,
      onTouchCancel: press.onTouchCancel,
      onClick(event: MouseEvent) {
        if (press.consumeClick(event)) return;
        onClick?.(event);
      },
    },
  };
}
