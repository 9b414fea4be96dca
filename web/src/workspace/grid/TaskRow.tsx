import { isValidElement, memo, type ReactNode } from 'react';
import { formatCellDate, RemoveFromTodayButton, renderTaskCell, RowRestoreButton, RowSelectBox, type TaskCellContext } from '../cells';
import { applyRowOperation } from '../rows/row-operations';
import { useTaskRowHandlers } from '../rows/use-task-row-handlers';
import type { GridTask } from './grid-task';
import { RowDragHandle } from './row-buttons';
import type { RowFocusProps } from './SortableFlatList';

export type RowLayout = 'subgrid' | 'flex';

export interface TaskRowProps {
  task: GridTask;
  /** Visible column ids in order, structural tracks excluded. */
  columns: readonly string[];
  layout: RowLayout;
  focus: RowFocusProps;
  cellContext: Omit<TaskCellContext, 'task' | 'handlers' | 'layout' | 'isGhost' | 'titlePrefix' | 'titleSuffix'>;
  showReorder: boolean;
  showDismiss: boolean;
  archived: boolean;
  selectMode: boolean;
  selected: boolean;
  onToggleSelect: (id: string) => void;
  /** Indentation and chevron of the tree body, around the title. */
  titlePrefix?: ReactNode;
  titleSuffix?: ReactNode;
  /** Extra properties of the row element (the tree body's level, position and expansion). */
  rowProps?: Record<string, string | number | boolean | undefined>;
}

const FLEX_PRIMARY = new Set(['select', 'drag', 'checkbox', 'chevron', 'name', 'ordinal', 'eye']);

export function rowName(task: Pick<GridTask, 'title' | 'due_date' | 'planned_date'>): string {
  if (task.due_date) return `${task.title}, Due: ${formatCellDate(task.due_date)}`;
  if (task.planned_date) return `${task.title}, Planned: ${formatCellDate(task.planned_date)}`;
  return task.title;
}

export function isRecurringTask(task: Pick<GridTask, 'recurrence_rule' | 'task_type' | 'chain_id'>): boolean {
  return Boolean(task.recurrence_rule) || task.task_type === 'recurring' || Boolean(task.chain_id);
}

function TaskRowView({
  task,
  columns,
  layout,
  focus,
  cellContext,
  showReorder,
  showDismiss,
  archived,
  selectMode,
  selected,
  onToggleSelect,
  titlePrefix,
  titleSuffix,
  rowProps,
}: TaskRowProps) {
  const handlers = useTaskRowHandlers(task, cellContext.onRefresh, cellContext.onRowRefresh);
  const isGhost = task.isGhost === true;
  const context: TaskCellContext = { ...cellContext, task, handlers, layout, isGhost, titlePrefix, titleSuffix };
  const cell = (id: string) => (
    <div key={id} role="gridcell" className="task-row-cell" data-column={id}>
      {renderTaskCell(id, context)}
    </div>
  );
  const select = selectMode ? <RowSelectBox title={task.title} selected={selected} onToggle={() => onToggleSelect(task.id)} /> : null;
  const drag = showReorder ? <RowDragHandle /> : null;
  const dismiss = showDismiss ? <RemoveFromTodayButton title={task.title} onRemove={handlers.onRemoveFromToday} /> : null;
  const restore =
    archived && task.archived === 1 ? (
      <RowRestoreButton
        title={task.title}
        isGhost={isGhost}
        onRestore={() =>
          applyRowOperation({ operation: { kind: 'restore' }, task: { id: task.id, title: task.title }, onRefresh: cellContext.onRefresh }).catch(
            () => {},
          )
        }
      />
    ) : null;

  const common = {
    role: 'row',
    'aria-rowindex': focus.ariaRowIndex,
    'aria-label': rowName(task),
    'aria-selected': selectMode ? selected : undefined,
    'data-task-id': task.id,
    'data-title': task.title,
    'data-task-kind': task.is_routine === 1 || task.routine_task_state !== null ? 'routine' : 'standard',
    'data-recurring': isRecurringTask(task) || undefined,
    'data-ghost': isGhost || undefined,
    'data-focused': focus.focused || undefined,
    onFocus: focus.onFocus,
    onBlur: focus.onBlur,
    ...rowProps,
  };

  if (layout === 'flex') {
    const has = (id: string) => columns.includes(id);
    return (
      <div {...common} className="task-row" data-layout="flex">
        <div className="task-row-primary">
          {/* A row owns cells only, so the row's own controls sit in cells here too. */}
          {(select ?? drag) && <ControlCell column={select ? 'select' : 'drag'}>{select ?? drag}</ControlCell>}
          {has('chevron') && cell('chevron')}
          {has('checkbox') && cell('checkbox')}
          {cell('name')}
          {has('eye') && cell('eye')}
          {dismiss && <ControlCell column="dismiss">{dismiss}</ControlCell>}
          {restore && <ControlCell column="restore">{restore}</ControlCell>}
        </div>
        <div className="task-row-secondary">{columns.filter((id) => !FLEX_PRIMARY.has(id)).map(cell)}</div>
      </div>
    );
  }
  return (
    <div {...common} className="task-row" data-layout="subgrid">
      <div role="gridcell" className="task-row-cell" data-column="select">
        {select}
      </div>
      {showReorder && (
        <div role="gridcell" className="task-row-cell" data-column="drag">
          {drag}
        </div>
      )}
      {columns.map(cell)}
      {showDismiss && (
        <div role="gridcell" className="task-row-cell" data-column="dismiss">
          {dismiss}
        </div>
      )}
      {archived && (
        <div role="gridcell" className="task-row-cell" data-column="restore">
          {restore}
        </div>
      )}
    </div>
  );
}

function ControlCell({ column, children }: { column: string; children: ReactNode }) {
  return (
    <div role="gridcell" className="task-row-cell" data-column={column}>
      {children}
    </div>
  );
}

/**
 * Whether two values show the same, looking a few levels into arrays, plain objects and elements
 * (a row's tags, its tree indentation and chevron, its extra attributes are new on every reload).
 * Callbacks are compared by kind only: the grid's callbacks read the current rows when called, so
 * an older one does the same as a newer one.
 */
function same(x: unknown, y: unknown, depth: number): boolean {
  if (x === y) return true;
  if (typeof x === 'function' && typeof y === 'function') return true;
  if (depth === 0 || typeof x !== 'object' || typeof y !== 'object' || x === null || y === null) return false;
  if (Array.isArray(x) || Array.isArray(y)) {
    return Array.isArray(x) && Array.isArray(y) && x.length === y.length && x.every((item, i) => same(item, y[i], depth - 1));
  }
  if (isValidElement(x) || isValidElement(y)) {
    return isValidElement(x) && isValidElement(y) && x.type === y.type && x.key === y.key && same(x.props, y.props, depth - 1);
  }
  if (Object.getPrototypeOf(x) !== Object.prototype || Object.getPrototypeOf(y) !== Object.prototype) return false;
  const left = x as Record<string, unknown>;
  const right = y as Record<string, unknown>;
  const keys = Object.keys(left);
  return keys.length === Object.keys(right).length && keys.every((key) => key in right && same(left[key], right[key], depth - 1));
}

/** The same record; a tree node's children count only by who they are (each draws its own row). */
function sameTask(a: GridTask, b: GridTask): boolean {
  const left = a as unknown as Record<string, unknown>;
  const right = b as unknown as Record<string, unknown>;
  const keys = Object.keys(left);
  if (keys.length !== Object.keys(right).length) return false;
  return keys.every((key) => {
    const x = left[key];
    const y = right[key];
    if (key !== 'children' || !Array.isArray(x) || !Array.isArray(y)) return x === y;
    return x.length === y.length && x.every((child: { id: string }, i) => child.id === (y[i] as { id: string }).id);
  });
}

/** A reload hands every row a new record and new callbacks; a row draws again only when what it shows has changed. */
function sameRow(prev: TaskRowProps, next: TaskRowProps): boolean {
  const { task, ...rest } = prev;
  const { task: nextTask, ...nextRest } = next;
  return sameTask(task, nextTask) && same(rest, nextRest, 6);
}

export const TaskRow = memo(TaskRowView, sameRow);
