import type { KeyboardEvent } from 'react';
import { announce } from '../../shell/notices/announce';
import type { ColumnConfigPartial } from '../columns/column-config';
import { getVisibleColumns, moveColumnStep, structuralColumns, type TemplateOptions } from '../columns/column-layout';
import type { ColumnConfig, ColumnDefinition } from '../columns/column-registry';
import { focusFirstRowBelow } from './row-focus';
import { nextSortOnClick, type SortPair } from './task-sort';

export interface ColumnHeaderRowProps extends TemplateOptions {
  columnRegistry: readonly ColumnDefinition[];
  columnConfig: ColumnConfig;
  sort: SortPair;
  onSortColumn: (sort: SortPair) => void;
  onConfigChanged: (config: ColumnConfig) => void;
  onPersistColumnOrder: (partial: ColumnConfigPartial) => Promise<void>;
  ariaLabel?: string;
}

function accessibleName(column: ColumnDefinition, sort: SortPair, sorts: boolean): string {
  if (!sorts) return column.label;
  const state =
    sort.primary?.columnId === column.id
      ? `, sorted ${sort.primary.direction}`
      : sort.secondary?.columnId === column.id
        ? `, secondary sort ${sort.secondary.direction}`
        : '';
  return `${column.label}${state}. Click to sort`;
}

export function ColumnHeaderRow(props: ColumnHeaderRowProps) {
  const { columnRegistry, columnConfig, sort, onSortColumn, onConfigChanged, onPersistColumnOrder, ariaLabel } = props;
  const { leading, trailing } = structuralColumns(columnRegistry, props);
  const byId = new Map(columnRegistry.map((column) => [column.id, column]));
  const visible = getVisibleColumns(columnRegistry, columnConfig, props).flatMap((id) => byId.get(id) ?? []);

  const moveStep = async (column: ColumnDefinition, step: -1 | 1) => {
    const next = moveColumnStep(columnConfig, column.id, step);
    if (!next) return;
    await onPersistColumnOrder({ column_order: next.column_order });
    onConfigChanged(next);
    announce(`Moved ${column.id} column ${step < 0 ? 'left' : 'right'}`);
  };

  const onKeyDown = (column: ColumnDefinition, sorts: boolean) => (event: KeyboardEvent<HTMLButtonElement>) => {
    if (event.altKey && (event.key === 'ArrowLeft' || event.key === 'ArrowRight')) {
      event.preventDefault();
      void moveStep(column, event.key === 'ArrowLeft' ? -1 : 1).catch(() => {});
    } else if (event.key === 'ArrowDown' && !event.altKey && !event.shiftKey) {
      if (focusFirstRowBelow(event.currentTarget)) event.preventDefault();
    } else if (event.key === 'Enter' && sorts) {
      event.preventDefault();
      onSortColumn(nextSortOnClick(sort, column.id, event.shiftKey));
    }
  };

  return (
    <div role="row" aria-label={ariaLabel ? `${ariaLabel} column headers` : 'Column headers'} className="grid-header-row">
      {leading.map((column) => (
        <div key={column.id} role="columnheader" aria-hidden="true" />
      ))}
      {visible.map((column) => {
        if (column.label === '') return <div key={column.id} role="columnheader" aria-hidden="true" />;
        const sorts = column.sortable && !props.isRoutine;
        const arrow =
          sort.primary?.columnId === column.id ? sort.primary.direction : sort.secondary?.columnId === column.id ? sort.secondary.direction : null;
        return (
          <div key={column.id} role="columnheader" data-column={column.id}>
            <button
              type="button"
              className="grid-header-cell"
              data-align={column.id === 'name' || column.id === 'recurrence' ? 'start' : 'center'}
              aria-label={accessibleName(column, sort, sorts)}
              onClick={(event) => sorts && onSortColumn(nextSortOnClick(sort, column.id, event.shiftKey))}
              onKeyDown={onKeyDown(column, sorts)}
            >
              {column.label}
              {arrow && (
                <span aria-hidden="true" data-secondary={sort.primary?.columnId !== column.id}>
                  {arrow === 'ascending' ? ' ↑' : ' ↓'}
                </span>
              )}
            </button>
          </div>
        );
      })}
      {trailing.map((column) => (
        <div key={column.id} role="columnheader" aria-hidden="true" />
      ))}
    </div>
  );
}
