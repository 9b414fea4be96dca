import type { MouseEvent } from 'react';
import { adaptColorForDark } from '../shell/appearance/adapt-color';
import { useIsDarkAppearance } from '../shell/appearance/appearance';
import { ChevronDownIcon } from '../shell/kit/icons';

export interface SidebarItem {
  id: string;
  name: string;
  active: boolean;
  onOpen(event: MouseEvent): void;
}

export interface SidebarItemGroupProps {
  title: string;
  color?: string | null;
  open: boolean;
  onOpenChange(open: boolean): void;
  onHeaderClick?: () => void;
  items: readonly SidebarItem[];
  emptyText: string;
}

export function SidebarItemGroup({ title, color, open, onOpenChange, onHeaderClick, items, emptyText }: SidebarItemGroupProps) {
  const dark = useIsDarkAppearance();
  const underline = color ? adaptColorForDark(color, dark) : 'currentColor';
  return (
    <div className="sidebar-group" data-slot="sidebar-item-group">
      <button
        type="button"
        className="sidebar-group-header"
        aria-expanded={open}
        onClick={() => {
          onHeaderClick?.();
          onOpenChange(!open);
        }}
      >
        <span className="sidebar-group-title" style={{ textDecorationColor: underline }}>
          {title}
        </span>
        {items.length > 0 && (
          <span className="sidebar-chevron" data-open={open} aria-hidden="true">
            <ChevronDownIcon />
          </span>
        )}
      </button>
      {open &&
        (items.length === 0 ? (
          <p className="sidebar-empty">{emptyText}</p>
        ) : (
          <ul className="sidebar-items">
            {items.map((item) => (
              <li key={item.id}>
                <button
                  type="button"
                  className="sidebar-item"
                  aria-current={item.active ? 'page' : undefined}
                  onClick={item.onOpen}
                >
                  {item.name}
                </button>
              </li>
            ))}
          </ul>
        ))}
    </div>
  );
}
