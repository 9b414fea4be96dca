import type { ReactNode } from 'react';
import { ChevronDownIcon } from '../../shell/kit/icons';
import { useStoredFlag } from './stored-flag';

/** A bordered card with a title; with a storage key it folds, and remembers whether it was folded. */
export function DetailCard({ title, collapseKey, children }: { title: string; collapseKey?: string; children: ReactNode }) {
  return collapseKey ? (
    <CollapsibleCard title={title} collapseKey={collapseKey}>
      {children}
    </CollapsibleCard>
  ) : (
    <section className="detail-card" aria-label={title}>
      <div className="detail-card-header">
        <h3 className="section-heading">{title}</h3>
      </div>
      <div className="detail-card-body">{children}</div>
    </section>
  );
}

function CollapsibleCard({ title, collapseKey, children }: { title: string; collapseKey: string; children: ReactNode }) {
  const [collapsed, setCollapsed] = useStoredFlag(collapseKey, false);
  return (
    <section className="detail-card" aria-label={title}>
      <div className="detail-card-header">
        <h3 className="section-heading">{title}</h3>
        <button
          type="button"
          className="detail-icon-button"
          aria-label={collapsed ? `Expand ${title}` : `Collapse ${title}`}
          aria-expanded={!collapsed}
          onClick={() => setCollapsed(!collapsed)}
        >
          <ChevronDownIcon className="detail-chevron" data-expanded={!collapsed} aria-hidden="true" />
        </button>
      </div>
      {!collapsed && <div className="detail-card-body">{children}</div>}
    </section>
  );
}
