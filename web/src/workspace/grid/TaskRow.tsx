import { memo, type ReactNode } from 'react';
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
  /** Extra properties of the row element (the tree body's treeitem state). */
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
  const handlers = useTaskRowHandlers(task, cellContext.onRefresh);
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
          {select ?? drag}
          {has('chevron') && cell('chevron')}
          {has('checkbox') && cell('checkbox')}
          {cell('name')}
          {has('eye') && cell('eye')}
          {dismiss}
          {restore}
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

function sameValues(a: object, b: object, skipFunctions: boolean): boolean {
  const left = a as Record<string, unknown>;
  const right = b as Record<string, unknown>;
  const keys = Object.keys(left);
  if (keys.length !== Object.keys(right).length) return false;
  return keys.every((key) => {
    const x = left[key];
    const y = right[key];
    if (x === y) return true;
    if (skipFunctions && typeof x === 'function' && typeof y === 'function') return true;
    if (Array.isArray(x) && Array.isArray(y)) return x.length === y.length && x.every((item, i) => item === y[i]);
    return false;
  });
}

/**
 * A reload hands every row a new record and new callbacks; a row draws again only when what it
 * shows has changed. Callbacks are compared by kind only: the grid's callbacks read the current
 * rows when called, so an older one does the same as a newer one.
 */
function sameRow(prev: TaskRowProps, next: TaskRowProps): boolean {
  const { task, focus, cellContext, ...rest } = prev;
  const { task: nextTask, focus: nextFocus, cellContext: nextContext, ...nextRest } = next;
  return (
    sameValues(task, nextTask, false) &&
    sameValues(focus, nextFocus, true) &&
    sameValues(cellContext, nextContext, true) &&
    sameValues(rest, nextRest, true)
  );
}

export const TaskRow = memo(TaskRowView, sameRow);
