import { useState, type ReactNode } from 'react';
import { ChevronDownIcon } from '../shell/kit/icons';
import { Button } from '../shell/kit/Button';

export function sectionHeadingId(title: string): string {
  return `section-${title.toLowerCase().replace(/\s+/g, '-')}`;
}

export interface SettingsSectionProps {
  title: string;
  children: ReactNode;
  onReset?: () => void;
  headerAction?: ReactNode;
}

export function SettingsSection({ title, children, onReset, headerAction }: SettingsSectionProps) {
  const [open, setOpen] = useState(true);
  const id = sectionHeadingId(title);
  return (
    <section className="settings-section" aria-labelledby={id} data-slot="settings-section">
      <div className="settings-section-header">
        <h2 id={id} className="settings-section-title">
          <button type="button" className="settings-section-toggle" aria-expanded={open} onClick={() => setOpen(!open)}>
            <span className="settings-chevron" data-open={open} aria-hidden="true">
              <ChevronDownIcon />
            </span>
            {title}
          </button>
        </h2>
        {onReset && (
          <Button variant="ghost" size="sm" onClick={onReset}>
            Reset to defaults
          </Button>
        )}
        {headerAction}
      </div>
      {open && <div className="settings-section-body">{children}</div>}
    </section>
  );
}

export interface SettingRowProps {
  label: string;
  description?: string;
  control: ReactNode;
  controlId?: string;
}

export function SettingRow({ label, description, control, controlId }: SettingRowProps) {
  return (
    <div className="settings-row" data-slot="setting-row">
      <div className="settings-row-text">
        {controlId ? (
          <label htmlFor={controlId} className="settings-row-label">
            {label}
          </label>
        ) : (
          <span className="settings-row-label">{label}</span>
        )}
        {description && <span className="settings-row-description">{description}</span>}
      </div>
      <div className="settings-row-control">{control}</div>
    </div>
  );
}
