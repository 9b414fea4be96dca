/** Pieces both management screens draw: flag toggles, the ordinal field and the defaults menu. */
import * as Popover from '@radix-ui/react-popover';
import { useState } from 'react';
import { Button } from '../../shell/kit/Button';

export function FlagToggle({ checked, label, onText, offText, onToggle }: { checked: boolean; label: string; onText: string; offText: string; onToggle: () => void }) {
  return (
    <button type="button" role="switch" aria-checked={checked} aria-label={label} className="kit-button management-flag" data-variant="ghost" data-size="xs" onClick={onToggle}>
      {checked ? onText : offText}
    </button>
  );
}

/** The row's 1-based place; a typed number moves the row there. */
export function OrdinalField({ ordinal, onMove }: { ordinal: number; onMove: (typed: number) => void }) {
  const [text, setText] = useState<string | null>(null);
  const commit = () => {
    if (text !== null && /^-?\d+$/.test(text.trim())) onMove(Number(text.trim()));
    setText(null);
  };
  return (
    <input
      type="number"
      className="kit-input management-ordinal"
      aria-label={`Position ${ordinal}`}
      value={text ?? String(ordinal)}
      onChange={(event) => setText(event.target.value)}
      onBlur={commit}
      onKeyDown={(event) => {
        if (event.key === 'Enter') {
          event.preventDefault();
          commit();
        } else if (event.key === 'Escape') setText(null);
      }}
    />
  );
}

export interface DefaultsEntry {
  label: string;
  checked: boolean;
  onToggle: () => void;
}

export function DefaultsMenu({ title, entries }: { title: string; entries: readonly DefaultsEntry[] }) {
  const [open, setOpen] = useState(false);
  return (
    <Popover.Root open={open} onOpenChange={setOpen}>
      <Popover.Trigger asChild>
        <Button variant="outline" size="sm" aria-haspopup="menu">
          Defaults
        </Button>
      </Popover.Trigger>
      <Popover.Portal>
        <Popover.Content className="kit-popover-card filter-add-menu" align="end" sideOffset={4}>
          <div role="menu" aria-label={title}>
            <p className="caption">{title}</p>
            {entries.map((entry) => (
              <button
                key={entry.label}
                type="button"
                role="menuitemcheckbox"
                aria-checked={entry.checked}
                className="kit-dropdown-item"
                onClick={() => {
                  setOpen(false);
                  entry.onToggle();
                }}
              >
                {entry.checked ? '✓ ' : ''}
                {entry.label}
              </button>
            ))}
          </div>
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  );
}
