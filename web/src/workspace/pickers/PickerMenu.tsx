import { useEffect, useRef, type KeyboardEvent, type ReactNode } from 'react';

const ITEMS = '[role="menuitem"]:not(:disabled), [role="menuitemradio"]:not(:disabled)';

/** A menu whose items the arrow keys walk, the first taking focus when it opens. */
export function PickerMenu({ ariaLabel, heading, children }: { ariaLabel: string; heading?: string; children: ReactNode }) {
  const ref = useRef<HTMLDivElement>(null);

  useEffect(() => {
    ref.current?.querySelector<HTMLElement>(ITEMS)?.focus();
  }, []);

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key !== 'ArrowDown' && event.key !== 'ArrowUp') return;
    const items = Array.from(ref.current?.querySelectorAll<HTMLElement>(ITEMS) ?? []);
    if (items.length === 0) return;
    const at = items.indexOf(document.activeElement as HTMLElement);
    const step = event.key === 'ArrowDown' ? 1 : -1;
    items[(at + step + items.length) % items.length]?.focus();
    event.preventDefault();
    event.stopPropagation();
  };

  return (
    <div ref={ref} role="menu" aria-label={ariaLabel} className="picker-menu" onKeyDown={onKeyDown}>
      {heading && (
        <div role="presentation" className="picker-section-heading">
          {heading}
        </div>
      )}
      {children}
    </div>
  );
}
