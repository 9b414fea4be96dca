/** Pieces both management screens draw: flag toggles, the ordinal cell and the defaults menu. */
import * as Popover from '../../shell/kit/Popover';
import { useState, type ReactNode, type Ref } from 'react';
import { Button } from '../../shell/kit/Button';
import { CellButton } from '../../shell/kit/CellButton';
import { DropdownItem } from '../../shell/kit/PopoverCard';
import { TextInput } from '../../shell/kit/TextInput';
import { Tooltip, TooltipContent, TooltipTrigger, tooltipFor } from '../../shell/kit/Tooltip';
import { CellIconButton, EDIT_CANCELLED, useCellEditor } from '../../workspace/cells';
import { EyeIcon } from '../../workspace/cells/cell-icons';

export interface FlagToggleProps {
  checked: boolean;
  label: string;
  onText: string;
  offText: string;
  /** Which tooltip gate the toggle answers to, and what the tooltip says when on and off. */
  gate: 'inherit' | 'sidebar' | 'daily-plan';
  compactOnText: string;
  compactOffText: string;
  compact: boolean;
  onToggle: () => void;
}

/** A switch with its state in words; the compact layout keeps only the switch and says the state in its tooltip. */
export function FlagToggle({ checked, label, onText, offText, gate, compactOnText, compactOffText, compact, onToggle }: FlagToggleProps) {
  const tooltip = tooltipFor(gate, checked ? compactOnText : compactOffText, compact ? 'compact' : 'full');
  const button = (
    <button type="button" role="switch" aria-checked={checked} aria-label={label} className="management-switch" data-cell={gate} onClick={onToggle}>
      <span className="management-switch-track" aria-hidden="true">
        <span className="management-switch-thumb" />
      </span>
      {!compact && <span className="management-switch-text">{checked ? onText : offText}</span>}
    </button>
  );
  if (tooltip === undefined) return button;
  return (
    <Tooltip>
      <TooltipTrigger asChild>{button}</TooltipTrigger>
      <TooltipContent>{tooltip}</TooltipContent>
    </Tooltip>
  );
}

/** Whether the item is listed in the sidebar; both screens say it the same way. */
export function SidebarToggle({ name, on, compact, onToggle }: { name: string; on: boolean; compact: boolean; onToggle: () => void }) {
  return (
    <FlagToggle
      checked={on}
      label={`${name} shown in sidebar`}
      onText="shown"
      offText="hidden"
      gate="sidebar"
      compactOnText="Shown in sidebar"
      compactOffText="Hidden in sidebar"
      compact={compact}
      onToggle={onToggle}
    />
  );
}

/** What stands in place of the rows: the load error, else the empty state while there are no rows. */
export function rowsReplacement(loadError: string | null, isEmpty: boolean, emptyState: ReactNode): ReactNode {
  if (loadError !== null) {
    return (
      <p role="alert" className="management-error">
        {loadError}
      </p>
    );
  }
  return isEmpty ? emptyState : undefined;
}

/** The row's 1-based place; a typed whole number moves the row there (clamped by the screen). */
export function OrdinalCell({ ordinal, onMove }: { ordinal: number; onMove: (typed: number) => void }) {
  const editor = useCellEditor({
    field: 'Ordinal position',
    initialText: () => String(ordinal),
    selectAll: true,
    onCommit: (text) => {
      const typed = text.trim();
      if (!/^-?\d+$/.test(typed) || Number(typed) === ordinal) return { message: EDIT_CANCELLED };
      onMove(Number(typed));
      return { message: 'Ordinal position updated' };
    },
  });
  if (editor.editing) {
    return <TextInput variant="cell" type="number" aria-label="Edit ordinal position" className="management-ordinal" {...editor.inputProps} />;
  }
  return (
    <CellButton
      cell="ordinal"
      ref={editor.displayRef as Ref<HTMLButtonElement>}
      aria-label={`Position ${ordinal}, click to edit`}
      onClick={editor.enter}
      onKeyDown={(event) => {
        if (event.key !== 'F2') return;
        event.preventDefault();
        editor.enter();
      }}
    >
      {ordinal}
    </CellButton>
  );
}

export interface DefaultsEntry {
  label: string;
  checked: boolean;
  onToggle: () => void;
}

export function DefaultsMenu({ title, entries }: { title: string; entries: readonly DefaultsEntry[] }) {
  const [open, setOpen] = useState(false);
  const pick = (entry: DefaultsEntry) => {
    setOpen(false);
    entry.onToggle();
  };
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
              <DropdownItem key={entry.label} role="menuitemcheckbox" aria-checked={entry.checked} onClick={() => pick(entry)}>
                {entry.checked ? '✓ ' : ''}
                {entry.label}
              </DropdownItem>
            ))}
          </div>
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  );
}

/** The row-end buttons: open the item's page, and remove it. */
export function RowEndButton({ columnId, label, onClick }: { columnId: 'eye' | 'trash'; label: string; onClick: () => void }) {
  if (columnId === 'eye') {
    return (
      <CellIconButton dataCell="eye" ariaLabel={label} onClick={onClick}>
        <EyeIcon />
      </CellIconButton>
    );
  }
  return (
    <Button variant="ghost" size="xs" data-cell="trash" className="management-delete" aria-label={label} onClick={onClick}>
      Delete
    </Button>
  );
}
