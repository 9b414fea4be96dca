import { DndContext, closestCenter } from '@dnd-kit/core';
import { SortableContext, horizontalListSortingStrategy, useSortable } from '@dnd-kit/sortable';
import type { KeyboardEvent, PointerEvent } from 'react';
import { announce } from '../../shell/notices/announce';
import type { ColumnConfigPartial } from '../columns/column-config';
import { getVisibleColumns, moveColumnStep, moveColumnTo, structuralColumns, type TemplateOptions } from '../columns/column-layout';
import type { ColumnConfig, ColumnDefinition } from '../columns/column-registry';
import { DRAG_ACCESSIBILITY, useAnnouncedDrag, useDragSensors } from './drag-announcer';
import { focusFirstRowBelow } from './row-focus';
import { nextSortOnClick, type SortPair } from './task-sort';
import './grid.css';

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

interface HeaderCellProps {
  column: ColumnDefinition;
  sort: SortPair;
  sorts: boolean;
  hovered: boolean;
  dragging: boolean;
  onSortColumn: (sort: SortPair) => void;
  onMoveStep: (column: ColumnDefinition, step: -1 | 1) => void;
}

function HeaderCell({ column, sort, sorts, hovered, dragging, onSortColumn, onMoveStep }: HeaderCellProps) {
  const sortable = useSortable({ id: column.id });
  const arrow =
    sort.primary?.columnId === column.id ? sort.primary.direction : sort.secondary?.columnId === column.id ? sort.secondary.direction : null;
  const dragKeys = sortable.listeners?.['onKeyDown'] as ((event: KeyboardEvent) => void) | undefined;
  const dragPointer = sortable.listeners?.['onPointerDown'] as ((event: PointerEvent) => void) | undefined;
  const onKeyDown = (event: KeyboardEvent<HTMLButtonElement>) => {
    dragKeys?.(event);
    // While a column is carried, the keys belong to the drag.
    if (dragging || event.defaultPrevented) return;
    if (event.altKey && (event.key === 'ArrowLeft' || event.key === 'ArrowRight')) {
      event.preventDefault();
      onMoveStep(column, event.key === 'ArrowLeft' ? -1 : 1);
    } else if (event.key === 'ArrowDown' && !event.altKey && !event.shiftKey) {
      if (focusFirstRowBelow(event.currentTarget)) event.preventDefault();
    } else if (event.key === 'Enter' && sorts) {
      event.preventDefault();
      onSortColumn(nextSortOnClick(sort, column.id, event.shiftKey));
    }
  };
  return (
    <div ref={sortable.setNodeRef} role="columnheader" data-column={column.id} data-drop-target={hovered || undefined}>
      <button
        ref={sortable.setActivatorNodeRef}
        type="button"
        className="grid-header-cell"
        data-align={column.id === 'name' || column.id === 'recurrence' ? 'start' : 'center'}
        aria-label={accessibleName(column, sort, sorts)}
        onPointerDown={dragPointer}
        onClick={(event) => sorts && onSortColumn(nextSortOnClick(sort, column.id, event.shiftKey))}
        onKeyDown={onKeyDown}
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
}

// Enter sorts a header cell, so only Space picks a column up.
const HEADER_KEYS = { start: ['Space'], cancel: ['Escape'], end: ['Space', 'Enter'] };

export function ColumnHeaderRow(props: ColumnHeaderRowProps) {
  const { columnRegistry, columnConfig, sort, onSortColumn, onConfigChanged, onPersistColumnOrder, ariaLabel } = props;
  const { leading, trailing } = structuralColumns(columnRegistry, props);
  const byId = new Map(columnRegistry.map((column) => [column.id, column]));
  const visible = getVisibleColumns(columnRegistry, columnConfig, props).flatMap((id) => byId.get(id) ?? []);
  const sensors = useDragSensors(HEADER_KEYS);

  const persist = async (next: ColumnConfig) => {
    await onPersistColumnOrder({ column_order: next.column_order });
    onConfigChanged(next);
  };

  const moveStep = (column: ColumnDefinition, step: -1 | 1) => {
    const next = moveColumnStep(columnConfig, column.id, step);
    if (!next) return;
    void persist(next)
      .then(() => announce(`Moved ${column.id} column ${step < 0 ? 'left' : 'right'}`))
      // A move that fails to save leaves the columns as they were and announces nothing.
      .catch(() => {});
  };

  const labelOf = (id: string) => byId.get(id)?.label || id;
  const drop = (dragged: string, overId: string | null) => {
    const next = overId === null ? null : moveColumnTo(columnConfig, dragged, overId);
    if (!next) return;
    const position = getVisibleColumns(columnRegistry, next, props).indexOf(dragged) + 1;
    void persist(next)
      .then(() => announce(`Moved ${dragged} column to position ${position}`))
      // A move that fails to save leaves the columns as they were and announces nothing.
      .catch(() => {});
  };
  const drag = useAnnouncedDrag(labelOf, drop);
  const { activeId, overId } = drag;

  return (
    <DndContext
      sensors={sensors}
      collisionDetection={closestCenter}
      accessibility={DRAG_ACCESSIBILITY}
      {...drag.handlers}
    >
      <SortableContext items={visible.filter((column) => column.label !== '').map((column) => column.id)} strategy={horizontalListSortingStrategy}>
        <div role="row" aria-rowindex={1} aria-label={ariaLabel ? `${ariaLabel} column headers` : 'Column headers'} className="grid-header-row">
          {leading.map((column) => (
            <div key={column.id} role="columnheader" aria-hidden="true" />
          ))}
          {visible.map((column) =>
            column.label === '' ? (
              <div key={column.id} role="columnheader" aria-hidden="true" />
            ) : (
              <HeaderCell
                key={column.id}
                column={column}
                sort={sort}
                sorts={column.sortable && !props.isRoutine}
                hovered={activeId !== null && overId === column.id && overId !== activeId}
                dragging={activeId !== null}
                onSortColumn={onSortColumn}
                onMoveStep={moveStep}
              />
            ),
          )}
          {trailing.map((column) => (
            <div key={column.id} role="columnheader" aria-hidden="true" />
          ))}
        </div>
      </SortableContext>
    </DndContext>
  );
}
