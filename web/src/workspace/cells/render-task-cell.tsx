import './cells.css';
import type { ReactNode } from 'react';
import { RecurrenceCell } from '../recurrence-editor';
import { DateCell, ResolvedDateCell, StartTimeCell } from './DateCells';
import { projectTypeForTask } from '../../domain/task-record';
import { ConditionsCell, ProjectPicker, RowActionsMenu, TagsCell } from '../pickers';
import { ViewDetailsButton } from './RowButtons';
import type { TaskCellContext } from './task-cell-types';
import { TitleCell } from './TitleCell';
import { CompletionToggle, DurationCell, EnergyCell, OrdinalCell, ReadyCell } from './ValueCells';

/** The cell a row draws for one column. */
export function renderTaskCell(columnId: string, context: TaskCellContext): ReactNode {
  const { task, handlers } = context;
  // Rows lay out as flex exactly in the compact layout.
  const layoutMode = context.layout === 'flex' ? 'compact' : 'full';
  switch (columnId) {
    case 'ordinal':
      return <OrdinalCell position={context.ordinal} onMoveToPosition={context.onMoveToPosition} />;
    case 'checkbox':
      return <CompletionToggle task={task} domainColor={context.domainColor} onToggleComplete={handlers.onToggleComplete} />;
    case 'name':
      return (
        <TitleCell
          task={task}
          onTitleSave={handlers.onTitleSave}
          layout={context.layout}
          prefix={context.titlePrefix}
          suffix={context.titleSuffix}
        />
      );
    case 'date':
      return <DateCell task={task} onDateChange={handlers.onDateChange} />;
    case 'resolved':
      return <ResolvedDateCell task={task} onResolvedDateChange={handlers.onResolvedDateChange} />;
    case 'start_time':
      return <StartTimeCell task={task} onStartTimeChange={handlers.onStartTimeChange} />;
    case 'energy':
      return <EnergyCell task={task} onEnergyChange={handlers.onEnergyChange} layoutMode={layoutMode} />;
    case 'workflow_status':
      return <ReadyCell task={task} onRefresh={context.onRefresh} />;
    case 'time':
      return <DurationCell task={task} step={context.durationStep} onDurationChange={handlers.onDurationChange} />;
    case 'chevron':
      return (
        <RowActionsMenu
          task={task}
          isGhost={context.isGhost ?? task.isGhost}
          layoutMode={layoutMode}
          onStatusRequest={(request) =>
            void (request.kind === 'delete' ? handlers.onStatusDelete() : handlers.onStatusUpdate(request.partial))
          }
        />
      );
    case 'conditions':
      return <ConditionsCell task={task} onReload={context.onRefresh} blockerCount={context.blockerCount} layoutMode={layoutMode} />;
    case 'project':
      return (
        <ProjectPicker
          projectName={context.projectName ?? null}
          currentProjectId={task.project_id}
          taskProjectType={projectTypeForTask(task)}
          onProjectChange={(id) => void handlers.onProjectChange(id)}
          allowCreate
          domainColor={context.domainColor}
        />
      );
    case 'tags':
      return <TagsCell task={task} tags={context.tags} onTagsChanged={context.onRefresh} />;
    case 'recurrence':
      return (
        <RecurrenceCell
          ruleJson={task.recurrence_rule}
          isRoutine={projectTypeForTask(task) === 'routine'}
          task={task}
          onUpdated={context.onRefresh}
          {...(context.selection ? { selectedIds: context.selection } : {})}
          onSelectionApplied={context.onSelectionApplied}
        />
      );
    case 'eye':
      return <ViewDetailsButton taskId={task.id} isGhost={context.isGhost ?? task.isGhost} />;
    default:
      return <span className="cell-placeholder" data-cell={columnId} />;
  }
}
