import { useCallback, useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent, type ReactNode, type RefObject } from 'react';
import { createPortal } from 'react-dom';
import { entriesOpenedAfter, focusTrigger, pushEscapeEntry, type EscapeEntry } from '../../shell/kit/escape-stack';
import { focusWasLost } from '../../shell/focus-home';
import { useLayoutMode } from '../../shell/layout/layout-mode';
import { placePopover } from './popover-placement';
import './popover.css';

export interface AnchoredPopoverProps {
  open: boolean;
  triggerRef: RefObject<HTMLElement | null>;
  onClose: () => void;
  ariaLabel: string;
  /** Values whose change asks for a new measurement (content that changes size). */
  measureKey?: readonly unknown[];
  fallbackWidth?: number;
  fallbackHeight?: number;
  className?: string;
  id?: string;
  autoFocusFirst?: boolean;
  mobileSheet?: boolean;
  /** When it returns true, closing leaves focus where it is. */
  skipCloseRestore?: () => boolean;
  children: ReactNode;
}

const FOCUSABLE =
  'button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), a[href], [tabindex]:not([tabindex="-1"])';
const RELEASE_WAIT_MS = 500;

function focusablesIn(surface: HTMLElement): HTMLElement[] {
  return [...surface.querySelectorAll<HTMLElement>(FOCUSABLE)].filter((element) => element.tabIndex >= 0);
}

/** Calls back once the mouse button is up, or after the wait, whichever comes first. */
function afterRelease(callback: () => void): void {
  let done = false;
  const finish = () => {
    if (done) return;
    done = true;
    clearTimeout(timer);
    document.removeEventListener('mouseup', finish, true);
    document.removeEventListener('pointerup', finish, true);
    callback();
  };
  document.addEventListener('mouseup', finish, true);
  document.addEventListener('pointerup', finish, true);
  const timer = setTimeout(finish, RELEASE_WAIT_MS);
}

export function AnchoredPopover({
  open,
  triggerRef,
  onClose,
  ariaLabel,
  measureKey = [],
  fallbackWidth = 280,
  fallbackHeight = 200,
  className,
  id,
  autoFocusFirst = true,
  mobileSheet = false,
  skipCloseRestore,
  children,
}: AnchoredPopoverProps) {
  const surfaceRef = useRef<HTMLDivElement | null>(null);
  const [position, setPosition] = useState<{ top: number; left: number } | null>(null);
  const layoutMode = useLayoutMode();
  const asSheet = mobileSheet && layoutMode === 'compact';
  const latest = useRef({ onClose, skipCloseRestore });
  latest.current = { onClose, skipCloseRestore };
  const openRef = useRef(open);
  openRef.current = open;
  const closedByPress = useRef(false);
  const autoFocused = useRef(false);

  const measure = useCallback(() => {
    const trigger = triggerRef.current;
    const surface = surfaceRef.current;
    if (!trigger) return;
    const rect = trigger.getBoundingClientRect();
    const box = surface?.getBoundingClientRect();
    const size = box && box.width > 0 ? { width: box.width, height: box.height } : { width: fallbackWidth, height: fallbackHeight };
    const next = placePopover(rect, size, { width: window.innerWidth, height: window.innerHeight });
    setPosition((current) => (current && current.top === next.top && current.left === next.left ? current : next));
  }, [triggerRef, fallbackWidth, fallbackHeight]);

  const measureText = JSON.stringify(measureKey);
  useLayoutEffect(() => {
    if (!open) {
      setPosition(null);
      autoFocused.current = false;
      return;
    }
    measure();
    const frame = requestAnimationFrame(measure);
    const observer = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(measure);
    if (surfaceRef.current) observer?.observe(surfaceRef.current);
    window.addEventListener('scroll', measure, true);
    window.addEventListener('resize', measure);
    return () => {
      cancelAnimationFrame(frame);
      observer?.disconnect();
      window.removeEventListener('scroll', measure, true);
      window.removeEventListener('resize', measure);
    };
  }, [open, measure, measureText]);

  const positioned = open && (asSheet || position !== null);

  // The Escape stack and the outside press, for as long as the popover is open and placed.
  useEffect(() => {
    if (!positioned) return;
    const entry: EscapeEntry = {
      close: () => latest.current.onClose(),
      trigger: () => triggerRef.current,
      surface: () => surfaceRef.current,
    };
    const remove = pushEscapeEntry(entry);
    const onPress = (event: MouseEvent) => {
      const target = event.target;
      if (!(target instanceof Node)) return;
      const inside = [entry, ...entriesOpenedAfter(entry)].some((e) => e.surface()?.contains(target));
      if (inside || triggerRef.current?.contains(target)) return;
      closedByPress.current = true;
      latest.current.onClose();
    };
    document.addEventListener('mousedown', onPress, true);
    return () => {
      remove();
      document.removeEventListener('mousedown', onPress, true);
    };
  }, [positioned, triggerRef]);

  // Focus goes back to the trigger on close, unless the popover reopened or focus has gone on to a
  // control since: where a press put it, or what the chosen item opened.
  const wasOpen = useRef(open);
  useEffect(() => {
    const closing = wasOpen.current && !open;
    wasOpen.current = open;
    if (!closing) return;
    const restore = () => {
      if (openRef.current || latest.current.skipCloseRestore?.()) return;
      if (!focusWasLost(surfaceRef.current)) return;
      focusTrigger(triggerRef.current);
    };
    if (closedByPress.current) {
      closedByPress.current = false;
      afterRelease(restore);
    } else queueMicrotask(restore);
  }, [open, triggerRef]);

  useEffect(() => {
    if (!positioned || !autoFocusFirst || autoFocused.current || !surfaceRef.current) return;
    autoFocused.current = true;
    focusablesIn(surfaceRef.current)[0]?.focus();
  }, [positioned, autoFocusFirst]);

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    event.stopPropagation();
    const surface = surfaceRef.current;
    if (!surface) return;
    const items = focusablesIn(surface);
    const index = items.indexOf(document.activeElement as HTMLElement);
    if (event.key === 'Tab') {
      event.preventDefault();
      const leaving = event.shiftKey ? index <= 0 : index === items.length - 1;
      if (leaving || items.length === 0) {
        const trigger = triggerRef.current;
        latest.current.onClose();
        focusTrigger(trigger);
        return;
      }
      items[index + (event.shiftKey ? -1 : 1)]?.focus();
    } else if ((event.key === 'ArrowDown' || event.key === 'ArrowUp') && items.length > 0) {
      event.preventDefault();
      const step = event.key === 'ArrowDown' ? 1 : -1;
      const next = index < 0 ? 0 : (index + step + items.length) % items.length;
      items[next]?.focus();
    }
  };

  if (!open) return null;
  const style = asSheet
    ? undefined
    : {
        top: position?.top ?? 0,
        left: position?.left ?? 0,
        visibility: position ? ('visible' as const) : ('hidden' as const),
      };
  return createPortal(
    <div
      ref={surfaceRef}
      role="dialog"
      aria-label={ariaLabel}
      id={id}
      data-slot="anchored-popover"
      data-sheet={asSheet || undefined}
      className={className ? `anchored-popover ${className}` : 'anchored-popover'}
      style={style}
      onKeyDown={onKeyDown}
      onClick={(event) => event.stopPropagation()}
      onMouseDown={(event) => event.stopPropagation()}
      onPointerDown={(event) => event.stopPropagation()}
      onContextMenu={(event) => event.stopPropagation()}
      onDoubleClick={(event) => event.stopPropagation()}
    >
      {children}
    </div>,
    document.body,
  );
}
