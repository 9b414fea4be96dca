/** A cell's stored value as text, with the completion toggle and the details button that rows need to be used. */
import { isTaskResolved } from '../../domain/task-lifecycle';
import { CellButton } from '../../shell/kit/CellButton';
import { ArrowRightIcon, CheckIcon } from '../../shell/kit/icons';
import { navigateTo } from '../../shell/navigation/navigation-store';
import { formatCellDate, formatDuration, formatStartTime } from '../cells/cell-format';
import { completionToggleRequest, isRoutineItem } from '../rows/row-operation';
import type { TaskCellContext } from '../rows/task-cell-context';
import { RecurrenceCell } from '../recurrence-editor';

const ENERGY: Record<string, string> = { low: 'Low', medium: 'Medium', high: 'High' };

function valueText(columnId: string, context: TaskCellContext): string {
  const { task } = context;
  switch (columnId) {
    case 'date':
      return formatCellDate(task.due_date ?? task.planned_date);
    case 'resolved':
      return formatCellDate(task.resolved_date);
    case 'start_time':
      return formatStartTime(task.start_time);
    case 'time':
      return formatDuration(task.time_estimate);
    case 'energy':
      return task.energy_level ? (ENERGY[task.energy_level] ?? '—') : '—';
    case 'workflow_status':
      return task.is_next_action === 1 ? 'Ready' : '—';
    case 'project':
      return context.project?.initials ?? '—';
    case 'tags': {
      const [first, ...rest] = context.tags;
      if (!first) return '—';
      return rest.length > 0 ? `${first.name} +${rest.length}` : first.name;
    }
    case 'conditions':
      return [context.blockerCount > 0 ? 'Blocked' : '', task.waiting_for ? 'Waiting' : '', task.needs_breakdown ? 'Breakdown' : '']
        .filter(Boolean)
        .join(' ');
    case 'recurrence':
      return task.recurrence_rule ? 'Repeats' : '—';
    case 'ordinal':
      return context.ordinal === null ? '—' : String(context.ordinal);
    default:
      return '';
  }
}

export function ReadOnlyCell({ columnId, context }: { columnId: string; context: TaskCellContext }) {
  const { task } = context;
  if (columnId === 'checkbox') {
    const routine = isRoutineItem(task);
    const word = routine ? (task.routine_task_state ?? 'pending') : (task.state ?? 'active');
    const request = completionToggleRequest(task);
    return (
      <CellButton
        cell="checkbox"
        role="checkbox"
        aria-checked={isTaskResolved(task)}
        aria-label={`${task.title}: ${word}`}
        onClick={() => request.kind === 'status' && void context.handlers.onToggleComplete(request.partial)}
      >
        <span className="row-select-box" data-selected={isTaskResolved(task) || undefined} aria-hidden="true">
          {isTaskResolved(task) && <CheckIcon />}
        </span>
      </CellButton>
    );
  }
  if (columnId === 'name') {
    return (
      <span className="task-row-title" data-cell="name" data-resolved={isTaskResolved(task) || undefined}>
        {task.title}
      </span>
    );
  }
  if (columnId === 'recurrence') {
    return (
      <RecurrenceCell
        ruleJson={task.recurrence_rule}
        isRoutine={isRoutineItem(task)}
        task={task}
        onUpdated={context.onRefresh}
        selectedIds={context.selectedIds}
        onSelectionApplied={context.onSelectionApplied}
      />
    );
  }
  if (columnId === 'eye') {
    if (context.isGhost) return <span />;
    return (
      <CellButton cell="eye" aria-label="View details" title="View details" onClick={() => navigateTo('task', task.id)}>
        <ArrowRightIcon />
      </CellButton>
    );
  }
  return (
    <span className="task-row-value" data-cell={columnId}>
      {valueText(columnId, context)}
    </span>
  );
}
