import { useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent, type ReactNode, type RefObject } from 'react';
import { PopoverCard } from '../../shell/kit/PopoverCard';
import { placePopover } from '../popover/popover-placement';

export interface DetailMenuProps {
  /** The trigger's accessible name. */
  label: string;
  /** The menu's accessible name and, when `header` is true, its heading. */
  menuLabel: string;
  header?: boolean;
  width?: number;
  disabled?: boolean;
  triggerClassName?: string;
  triggerStyle?: React.CSSProperties;
  /** The kit button look for the trigger, when it is drawn as one. */
  triggerVariant?: 'outline' | 'ghost';
  trigger: ReactNode;
  /** The entries; `close` ends the menu and returns focus to the trigger. */
  children: (close: () => void) => ReactNode;
}

const ITEM_SELECTOR = '[role^="menuitem"]:not([disabled])';

interface Offset {
  top: number;
  left: number;
}

/** Keeps the open card inside the window: shifted in from the sides, flipped above when only that fits. */
function useInsideWindow(open: boolean, root: RefObject<HTMLElement | null>, trigger: RefObject<HTMLElement | null>, card: RefObject<HTMLElement | null>): Offset | null {
  const [offset, setOffset] = useState<Offset | null>(null);
  useLayoutEffect(() => {
    if (!open) {
      setOffset(null);
      return undefined;
    }
    const measure = () => {
      if (!root.current || !trigger.current || !card.current) return;
      const size = { width: card.current.offsetWidth, height: card.current.offsetHeight };
      const at = placePopover(trigger.current.getBoundingClientRect(), size, { width: window.innerWidth, height: window.innerHeight });
      const origin = root.current.getBoundingClientRect();
      setOffset({ top: at.top - origin.top, left: at.left - origin.left });
    };
    measure();
    window.addEventListener('resize', measure);
    return () => window.removeEventListener('resize', measure);
  }, [open, root, trigger, card]);
  return offset;
}

/** A button that opens a small menu under it; a press outside, Escape or Tab closes it. */
export function DetailMenu({
  label,
  menuLabel,
  header = false,
  width,
  disabled = false,
  triggerClassName,
  triggerStyle,
  triggerVariant,
  trigger,
  children,
}: DetailMenuProps) {
  const [open, setOpen] = useState(false);
  const rootRef = useRef<HTMLDivElement>(null);
  const triggerRef = useRef<HTMLButtonElement>(null);
  const menuRef = useRef<HTMLDivElement>(null);
  const offset = useInsideWindow(open, rootRef, triggerRef, menuRef);

  const close = () => {
    setOpen(false);
    triggerRef.current?.focus();
  };

  useEffect(() => {
    if (!open) return;
    const items = menuRef.current?.querySelectorAll<HTMLElement>(ITEM_SELECTOR);
    const current = menuRef.current?.querySelector<HTMLElement>(`${ITEM_SELECTOR}[aria-checked="true"]`);
    (current ?? items?.[0])?.focus();
    const onMouseDown = (event: MouseEvent) => {
      if (event.target instanceof Node && !rootRef.current?.contains(event.target)) setOpen(false);
    };
    document.addEventListener('mousedown', onMouseDown);
    return () => document.removeEventListener('mousedown', onMouseDown);
  }, [open]);

  const onMenuKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const items = Array.from(menuRef.current?.querySelectorAll<HTMLElement>(ITEM_SELECTOR) ?? []);
    const index = items.indexOf(document.activeElement as HTMLElement);
    if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      close();
    } else if (event.key === 'Tab') {
      setOpen(false);
    } else if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      const step = event.key === 'ArrowDown' ? 1 : -1;
      items[(index + step + items.length) % items.length]?.focus();
    } else if (event.key === 'Home' || event.key === 'End') {
      event.preventDefault();
      items[event.key === 'Home' ? 0 : items.length - 1]?.focus();
    }
  };

  return (
    <div ref={rootRef} className="detail-menu">
      <button
        ref={triggerRef}
        type="button"
        aria-label={label}
        aria-haspopup="menu"
        aria-expanded={open}
        disabled={disabled}
        className={triggerClassName}
        style={triggerStyle}
        data-variant={triggerVariant}
        data-size={triggerVariant ? 'sm' : undefined}
        onClick={() => setOpen((was) => !was)}
      >
        {trigger}
      </button>
      {open && (
        <PopoverCard
          ref={menuRef}
          role="menu"
          aria-label={menuLabel}
          className="detail-menu-card"
          style={{ ...(width !== undefined ? { width } : {}), ...(offset ?? {}) }}
          header={header ? <span className="section-heading">{menuLabel}</span> : undefined}
          onKeyDown={onMenuKeyDown}
        >
          {children(close)}
        </PopoverCard>
      )}
    </div>
  );
}
