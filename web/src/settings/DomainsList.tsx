import { useRef, useState, type KeyboardEvent } from 'react';
import type { Domain } from '../domain/domains';
import { InlineEditText } from '../shell/kit/inline-edit';
import { colorLabel, DOMAIN_COLORS } from './domain-colors';
import type { DomainsManager } from './use-domains-manager';

function ColorPicker({ domain, onChoose }: { domain: Domain; onChoose(color: string): void }) {
  const [open, setOpen] = useState(false);
  const dotRef = useRef<HTMLButtonElement>(null);
  const gridRef = useRef<HTMLDivElement>(null);
  const close = (refocus: boolean) => {
    setOpen(false);
    if (refocus) dotRef.current?.focus();
  };
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      close(true);
    }
  };
  return (
    <div className="domain-color">
      <button
        ref={dotRef}
        type="button"
        className="domain-color-dot"
        style={{ background: domain.color }}
        aria-label={`Color: ${colorLabel(domain.color)}. Click to change.`}
        aria-expanded={open}
        onClick={() => setOpen(!open)}
      />
      {open && (
        <div
          ref={gridRef}
          className="domain-swatches"
          role="group"
          aria-label="Colors"
          onKeyDown={onKeyDown}
          onBlur={(event) => {
            const to = event.relatedTarget;
            if (!(to instanceof Node && gridRef.current?.contains(to)) && to !== dotRef.current) close(false);
          }}
        >
          {DOMAIN_COLORS.map((color, index) => {
            const current = color.value === domain.color.toLowerCase();
            return (
              <button
                key={color.value}
                type="button"
                autoFocus={current || (index === 0 && !DOMAIN_COLORS.some((c) => c.value === domain.color.toLowerCase()))}
                className="domain-swatch"
                data-current={current}
                style={{ background: color.value }}
                aria-label={current ? `${color.name} (selected)` : color.name}
                onClick={() => {
                  onChoose(color.value);
                  close(true);
                }}
              />
            );
          })}
        </div>
      )}
    </div>
  );
}

function DomainRow({ domain, manager }: { domain: Domain; manager: DomainsManager }) {
  return (
    <li className="domain-row" data-slot="domain-row">
      <ColorPicker domain={domain} onChoose={(color) => void manager.handleColorChange(domain.id, color)} />
      <InlineEditText
        value={domain.name}
        ariaLabel="Domain name"
        autoEdit={manager.newDomainId === domain.id}
        onSave={(name) => manager.handleRename(domain.id, name)}
        onEditEnd={() => {
          if (manager.newDomainId === domain.id) manager.setNewDomainId(null);
        }}
      />
      <button
        type="button"
        className="domain-remove"
        aria-label={`Remove ${domain.name}`}
        onClick={() => void manager.handleDelete(domain.id)}
      >
        ✕
      </button>
    </li>
  );
}

export function DomainsList({ manager }: { manager: DomainsManager }) {
  if (manager.domains.length === 0) {
    return (
      <p className="settings-muted">
        No domains yet. Domains add color coding to your projects. Add them later if you want.
      </p>
    );
  }
  return (
    <ul className="domain-list" aria-label="Domains">
      {manager.domains.map((domain) => (
        <DomainRow key={domain.id} domain={domain} manager={manager} />
      ))}
    </ul>
  );
}
