import {
  DndContext,
  MeasuringStrategy,
  closestCenter,
  useDraggable,
  useDroppable,
  type DndContextProps,
  type DraggableAttributes,
  type DraggableSyntheticListeners,
  type SensorDescriptor,
  type SensorOptions,
} from '@dnd-kit/core';
import {
  createContext,
  Fragment,
  isValidElement,
  memo,
  useCallback,
  useContext,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  useSyncExternalStore,
  type FocusEvent,
  type KeyboardEvent,
  type ReactNode,
} from 'react';
import { flushSync } from 'react-dom';
import { announce } from '../../shell/notices/announce';
import { DRAG_ACCESSIBILITY, useAnnouncedDrag, useDragSensors } from './drag-announcer';
import { reorderTarget } from './flat-reorder';
import { controlIndexOf, focusNearestHeaderCell, focusRowControl, setRowTabIndex, shiftTabFromRow } from './row-focus';
import { useRowWindow } from './row-window';

export interface RowFocusProps {
  tabIndex: 0 | -1;
  focused: boolean;
  rowIndex: number;
  /** The row's place for assistive technology, counted over every row and the header rows. */
  ariaRowIndex: number;
  onFocus: () => void;
  onBlur: () => void;
}

export interface SortableFlatListProps<T> {
  items: readonly T[];
  getItemId: (item: T) => string;
  getItemLabel: (item: T) => string;
  renderRow: (item: T, focus: RowFocusProps) => ReactNode;
  /** Without it rows cannot be dragged. */
  onReorder?: (movedId: string, beforeId: string | null, afterId: string | null) => void;
  ariaLabel?: string;
  testId?: string;
  /** Header rows above the list inside the same grid, counted into each row's `aria-rowindex`. */
  headerRowCount?: number;
}

export interface SortableRowState {
  handleRef: (element: HTMLElement | null) => void;
  handleListeners: DraggableSyntheticListeners;
  handleAttributes: DraggableAttributes | null;
  isDragging: boolean;
  reorderable: boolean;
}

/** Bound by each draggable row; the tree body's rows provide it too. */
export const SortableRowContext = createContext<SortableRowState>({
  handleRef: () => {},
  handleListeners: undefined,
  handleAttributes: null,
  isDragging: false,
  reorderable: false,
});

/** What a row's drag handle binds to; outside a sortable list it does nothing. */
export function useSortableRow(): SortableRowState {
  return useContext(SortableRowContext);
}

interface SortableRowProps {
  id: string;
  index: number;
  tabIndex: 0 | -1;
  dropBefore: boolean;
  reorderable: boolean;
  /** A row is being dragged: only then is every row a drop target. */
  dragActive: boolean;
  measure: (element: Element | null) => void;
  children: ReactNode;
}

/** Stands for the rows of a long list that are not drawn. */
export function RowGap({ height }: { height: number }) {
  return height > 0 ? <div className="row-window-gap" aria-hidden="true" style={{ height }} /> : null;
}

/** Covers its row while a drag runs; a drop target per row at all times would cost every row a registration and a resize observer. */
function RowDropTarget({ id }: { id: string }) {
  const { setNodeRef } = useDroppable({ id });
  return <div ref={setNodeRef} className="sortable-row-drop-target" aria-hidden="true" />;
}

function SortableRowView({ id, index, tabIndex, dropBefore, reorderable, dragActive, measure, children }: SortableRowProps) {
  const draggable = useDraggable({ id, disabled: !reorderable });
  const rowRef = useRef<HTMLDivElement | null>(null);
  // Rows keep their tab stops in step with the roving index, whatever cells they hold.
  useLayoutEffect(() => {
    if (!rowRef.current) return;
    setRowTabIndex(rowRef.current, tabIndex);
  });
  const state = useMemo<SortableRowState>(
    () => ({
      handleRef: draggable.setActivatorNodeRef,
      handleListeners: draggable.listeners,
      handleAttributes: draggable.attributes,
      isDragging: draggable.isDragging,
      reorderable,
    }),
    [draggable.setActivatorNodeRef, draggable.listeners, draggable.attributes, draggable.isDragging, reorderable],
  );
  return (
    <div
      ref={(element) => {
        rowRef.current = element;
        draggable.setNodeRef(element);
        measure(element);
      }}
      className="sortable-row"
      data-row-index={index}
      data-dragging={draggable.isDragging || undefined}
      data-drop-before={dropBefore || undefined}
    >
      <SortableRowContext.Provider value={state}>{children}</SortableRowContext.Provider>
      {dragActive && reorderable && <RowDropTarget id={id} />}
    </div>
  );
}

/** Whether a memoised row element would skip drawing again; any other content counts as changed. */
function sameRowElement(prev: ReactNode, next: ReactNode): boolean {
  if (prev === next) return true;
  if (!isValidElement(prev) || !isValidElement(next) || prev.type !== next.type || prev.key !== next.key) return false;
  const compare = (prev.type as { compare?: unknown }).compare;
  return typeof compare === 'function' && (compare as (a: unknown, b: unknown) => boolean)(prev.props, next.props);
}

/**
 * A reload draws the list again; a row whose element would not draw again skips its drag
 * machinery too, while drags still reach it through the drag contexts.
 */
const SortableRow = memo(
  SortableRowView,
  (prev, next) =>
    prev.id === next.id &&
    prev.index === next.index &&
    prev.tabIndex === next.tabIndex &&
    prev.dropBefore === next.dropBefore &&
    prev.reorderable === next.reorderable &&
    prev.dragActive === next.dragActive &&
    prev.measure === next.measure &&
    sameRowElement(prev.children, next.children),
);

/** The same list as before while the ids are the same, so the drag contexts do not tell every row. */
function useStableIds(ids: string[]): string[] {
  const kept = useRef(ids);
  const same = kept.current.length === ids.length && kept.current.every((id, i) => id === ids[i]);
  if (!same) kept.current = ids;
  return kept.current;
}

type DragHandlers = Pick<DndContextProps, 'onDragStart' | 'onDragOver' | 'onDragEnd' | 'onDragCancel'>;

/**
 * The list's rows, handed to a slot inside the drag context. Every draw of the drag context walks
 * all components below it (its drag transform is a new value each time), so a reload of the rows
 * draws the slot alone and leaves the drag context as it is.
 */
interface RowsSlotSource {
  init(content: ReactNode): void;
  publish(content: ReactNode): void;
  subscribe(listener: () => void): () => void;
  current(): ReactNode;
}

function createRowsSlot(): RowsSlotSource {
  let content: ReactNode = null;
  let ready = false;
  const listeners = new Set<() => void>();
  return {
    init(first) {
      if (ready) return;
      ready = true;
      content = first;
    },
    publish(next) {
      if (next === content) return;
      content = next;
      for (const listener of listeners) listener();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    current: () => content,
  };
}

function RowsSlot({ slot }: { slot: RowsSlotSource }) {
  return <>{useSyncExternalStore(slot.subscribe, slot.current)}</>;
}

// Rows come and go while the list scrolls under a drag: their drop targets are measured every frame.
export const WINDOWED_MEASURING = { droppable: { strategy: MeasuringStrategy.Always } };

const DragScope = memo(function DragScope({ sensors, handlers, children }: { sensors: SensorDescriptor<SensorOptions>[]; handlers: DragHandlers; children: ReactNode }) {
  return (
    <DndContext sensors={sensors} collisionDetection={closestCenter} accessibility={DRAG_ACCESSIBILITY} measuring={WINDOWED_MEASURING} {...handlers}>
      {children}
    </DndContext>
  );
});

export function SortableFlatList<T>({ items, getItemId, getItemLabel, renderRow, onReorder, ariaLabel, testId, headerRowCount = 0 }: SortableFlatListProps<T>) {
  const ids = useStableIds(useMemo(() => items.map(getItemId), [items, getItemId]));
  const [focusedIndex, setFocusedIndex] = useState(0);
  const focusedId = useRef<string | null>(ids[0] ?? null);
  const controlIndex = useRef(0);
  const listRef = useRef<HTMLDivElement | null>(null);
  const sensors = useDragSensors();

  const rowElement = useCallback((index: number) => listRef.current?.querySelector(`:scope > [data-row-index="${index}"]`) ?? null, []);

  // When the focused row goes away, the row now at its place takes over, and the browser focus follows.
  useEffect(() => {
    const id = focusedId.current;
    if (id !== null && ids.includes(id)) {
      setFocusedIndex(ids.indexOf(id));
      return;
    }
    const index = Math.max(0, Math.min(focusedIndex, ids.length - 1));
    setFocusedIndex(index);
    focusedId.current = ids[index] ?? null;
    if (id === null) return;
    const frame = requestAnimationFrame(() => {
      const active = document.activeElement;
      const onBody = !active || active === document.body;
      if (!onBody && !(active && listRef.current?.contains(active))) return;
      const row = rowElement(index);
      if (row) focusRowControl(row, controlIndex.current);
    });
    return () => cancelAnimationFrame(frame);
    // Only a change of the rows decides this; focus changes are tracked through the refs.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [ids]);

  const rememberFocus = (index: number) => {
    setFocusedIndex(index);
    focusedId.current = ids[index] ?? null;
  };

  // The target row may not be drawn: scroll to it and pin it as focused, then move the focus.
  const moveFocus = (to: number) => {
    const clamped = Math.max(0, Math.min(to, ids.length - 1));
    rowWindow.scrollToRow(clamped);
    flushSync(() => rememberFocus(clamped));
    const row = rowElement(clamped);
    if (row) focusRowControl(row, controlIndex.current);
  };

  const onFocus = (event: FocusEvent<HTMLDivElement>) => {
    const target = event.target as Element;
    const row = target.closest('[data-row-index]');
    if (!row || row.parentElement !== listRef.current) return;
    rememberFocus(Number(row.getAttribute('data-row-index')));
    const control = controlIndexOf(row, target);
    if (control >= 0) controlIndex.current = control;
  };

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (activeId !== null || event.defaultPrevented) return;
    const target = event.target as Element;
    // Keys from portalled content (popovers) bubble here through React; they are not the rows'.
    if (!listRef.current?.contains(target)) return;
    const row = target.closest('[data-row-index]');
    if (!row || row.parentElement !== listRef.current) return;
    const index = Number(row.getAttribute('data-row-index'));
    const control = controlIndexOf(row, target);
    if (control >= 0) controlIndex.current = control;
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp' || event.key === 'Home' || event.key === 'End') {
      if (event.shiftKey) return;
      event.preventDefault();
      if (event.key === 'ArrowUp' && index === 0) {
        focusNearestHeaderCell(target);
        return;
      }
      const to = event.key === 'ArrowDown' ? index + 1 : event.key === 'ArrowUp' ? index - 1 : event.key === 'Home' ? 0 : ids.length - 1;
      moveFocus(to);
      return;
    }
    if (event.key === 'Tab' && event.shiftKey) {
      const moved = shiftTabFromRow(row, index, target, rowElement(index - 1));
      if (moved === null) return;
      event.preventDefault();
      if (moved >= 0) rememberFocus(moved);
    }
  };

  const labelOf = (id: string) => {
    const item = items[ids.indexOf(id)];
    return item === undefined ? '' : getItemLabel(item);
  };

  const drop = (movedId: string, targetId: string | null) => {
    const to = targetId === null ? -1 : ids.indexOf(targetId);
    const target = reorderTarget(ids, ids.indexOf(movedId), to);
    if (!target || !onReorder) return;
    announce(`Moved ${labelOf(target.movedId)} to position ${to + 1} of ${ids.length}`);
    rememberFocus(to);
    onReorder(target.movedId, target.beforeId, target.afterId);
  };
  const drag = useAnnouncedDrag(labelOf, drop);
  const { activeId, overId } = drag;
  // The first row (the header's way down), the focused row with its neighbours (arrow keys and
  // Shift+Tab), and the dragged row stay drawn wherever the list is scrolled.
  const pinned = [0, focusedIndex - 1, focusedIndex, focusedIndex + 1, activeId === null ? -1 : ids.indexOf(activeId), overId === null ? -1 : ids.indexOf(overId)];
  const rowWindow = useRowWindow(listRef, ids.length, pinned);
  const dragHandlers = useRef(drag.handlers);
  dragHandlers.current = drag.handlers;
  const handlers = useMemo<DragHandlers>(
    () => ({
      onDragStart: (event) => dragHandlers.current.onDragStart(event),
      onDragOver: (event) => dragHandlers.current.onDragOver(event),
      onDragEnd: (event) => dragHandlers.current.onDragEnd(event),
      onDragCancel: () => dragHandlers.current.onDragCancel(),
    }),
    [],
  );
  const [slot] = useState(createRowsSlot);
  const slotContent = useMemo(() => <RowsSlot slot={slot} />, [slot]);

  const content = (
    <div ref={listRef} role="rowgroup" aria-label={ariaLabel} data-testid={testId} className="sortable-flat-list" onKeyDown={onKeyDown} onFocus={onFocus}>
      {rowWindow.rows.map(({ index, gapBefore }) => {
        const item = items[index] as T;
        const id = ids[index] as string;
        const tabIndex = index === focusedIndex ? 0 : -1;
        return (
          <Fragment key={id}>
            <RowGap height={gapBefore} />
            <SortableRow
              id={id}
              index={index}
              tabIndex={tabIndex}
              reorderable={onReorder !== undefined}
              dragActive={activeId !== null}
              dropBefore={activeId !== null && overId === id && overId !== activeId}
              measure={rowWindow.measure}
            >
              {renderRow(item, {
                tabIndex,
                focused: index === focusedIndex,
                rowIndex: index,
                ariaRowIndex: headerRowCount + index + 1,
                onFocus: () => rememberFocus(index),
                onBlur: () => {},
              })}
            </SortableRow>
          </Fragment>
        );
      })}
      <RowGap height={rowWindow.gapAfter} />
    </div>
  );
  slot.init(content);
  useLayoutEffect(() => slot.publish(content));

  return (
    <DragScope sensors={sensors} handlers={handlers}>
      {slotContent}
    </DragScope>
  );
}
