import { useState, type ReactNode } from 'react';
import { ChevronDownIcon } from '../shell/kit/icons';
import { PlusIcon } from './sidebar-icons';
import { readCollapsed, writeCollapsed } from './sidebar-storage';

export interface SectionGroupCardProps {
  title: string;
  /** Makes the title a link; without it the title only collapses the card. */
  onNavigate?: () => void;
  add?: { label: string; onAdd: () => void };
  storageKey: string;
  children: ReactNode;
}

export function SectionGroupCard({ title, onNavigate, add, storageKey, children }: SectionGroupCardProps) {
  const [collapsed, setCollapsed] = useState(() => readCollapsed(storageKey));
  const toggle = () =>
    setCollapsed((value) => {
      writeCollapsed(storageKey, !value);
      return !value;
    });
  return (
    <section className="sidebar-card" data-slot="section-group-card" aria-label={title}>
      <div className="sidebar-card-header">
        {onNavigate ? (
          <button type="button" className="sidebar-card-title" aria-label={`Go to ${title}`} onClick={onNavigate}>
            {title}
          </button>
        ) : (
          <button type="button" className="sidebar-card-title" aria-expanded={!collapsed} onClick={toggle}>
            {title}
          </button>
        )}
        {add && (
          <button type="button" className="sidebar-icon-button" aria-label={add.label} onClick={(event) => event.detail < 2 && add.onAdd()}>
            <PlusIcon />
          </button>
        )}
        <button
          type="button"
          className="sidebar-icon-button sidebar-chevron"
          data-open={!collapsed}
          aria-label={collapsed ? `Expand ${title}` : `Collapse ${title}`}
          aria-expanded={!collapsed}
          onClick={toggle}
        >
          <ChevronDownIcon />
        </button>
      </div>
      {!collapsed && <div className="sidebar-card-body">{children}</div>}
    </section>
  );
}
