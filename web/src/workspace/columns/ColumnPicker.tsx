import * as RadixSwitch from '@radix-ui/react-switch';
import { useEffect, useId, useRef, useState } from 'react';
import { recordAction } from '../../services/action-trail';
import { Button } from '../../shell/kit/Button';
import { MenuIcon } from '../../shell/kit/icons';
import { triggerRefresh } from '../../shell/notices/refresh-store';
import { useShowEnergy } from '../../shell/preferences';
import type { ColumnConfigPartial } from './column-config';
import { isColumnVisible, pickableColumns, surfaceDefaultOf, toggleColumnVisibility, type LayoutOptions } from './column-layout';
import type { ColumnConfig, ColumnDefinition } from './column-registry';
import './columns.css';

export interface ColumnPickerProps extends LayoutOptions {
  columnRegistry: readonly ColumnDefinition[];
  columnConfig: ColumnConfig;
  onConfigChanged: (config: ColumnConfig) => void;
  onPersist: (partial: ColumnConfigPartial) => Promise<void>;
}

export function ColumnPicker({ columnRegistry, columnConfig, onConfigChanged, onPersist, ...layout }: ColumnPickerProps) {
  const options = { ...layout, showEnergy: useShowEnergy() };
  const [open, setOpen] = useState(false);
  const buttonRef = useRef<HTMLButtonElement>(null);
  const panelRef = useRef<HTMLDivElement>(null);
  const panelId = useId();

  useEffect(() => {
    if (!open) return;
    const onPress = (event: MouseEvent) => {
      const target = event.target as Node;
      if (!panelRef.current?.contains(target) && !buttonRef.current?.contains(target)) setOpen(false);
    };
    document.addEventListener('mousedown', onPress);
    return () => document.removeEventListener('mousedown', onPress);
  }, [open]);

  const toggleOpen = () => {
    if (!open) recordAction('toggled_column_picker');
    setOpen(!open);
  };

  const toggleColumn = async (column: ColumnDefinition) => {
    const next = toggleColumnVisibility(column, columnConfig, options);
    await onPersist({ hidden_columns: next.hidden_columns });
    onConfigChanged(next);
    triggerRefresh();
  };

  return (
    <div className="column-picker">
      <Button
        ref={buttonRef}
        variant="ghost"
        size="icon-sm"
        aria-label="Column settings"
        title="Column settings"
        aria-expanded={open}
        aria-controls={open ? panelId : undefined}
        onClick={toggleOpen}
      >
        <MenuIcon />
      </Button>
      {open && (
        <div
          ref={panelRef}
          id={panelId}
          className="column-picker-panel"
          role="group"
          aria-labelledby={`${panelId}-heading`}
          onKeyDown={(event) => {
            if (event.key !== 'Escape') return;
            event.preventDefault();
            event.stopPropagation();
            setOpen(false);
            buttonRef.current?.focus();
          }}
        >
          <h3 id={`${panelId}-heading`} className="column-picker-heading">
            Columns
          </h3>
          <ul>
            {pickableColumns(columnRegistry, options).map((column) => {
              const shown = isColumnVisible(column.id, columnConfig, surfaceDefaultOf(column, options));
              return (
                <li key={column.id} className="column-picker-entry">
                  <span>{column.label}</span>
                  <RadixSwitch.Root
                    checked={shown}
                    // A layout that fails to save leaves the grid and this switch as they were.
                    onCheckedChange={() => void toggleColumn(column).catch(() => {})}
                    aria-label={`Show ${column.label} column`}
                    className="kit-switch"
                    data-size="sm"
                  >
                    <span className="kit-switch-track" aria-hidden="true">
                      <RadixSwitch.Thumb className="kit-switch-thumb" />
                    </span>
                  </RadixSwitch.Root>
                </li>
              );
            })}
          </ul>
        </div>
      )}
    </div>
  );
}
