import { lazy, Suspense, useCallback, useRef, useState } from 'react';
import { reparentProject } from '../../domain/projects';
import { reparentTask } from '../../domain/task-tree';
import { updateTask } from '../../domain/task-editing';
import type { VisibleTask } from '../../domain/task-record';
import { undoStore } from '../../domain/undo-store';
import type { UndoEntry } from '../../data';
import { getNow } from '../../services/clock';
import { loadNoteFields } from '../../notes/note-fields-code';
import { hostErrorMessage } from '../../bridge/host-error';
import { InlineEditText } from '../../shell/kit/inline-edit';
import { LoadingState } from '../../shell/kit/LoadingState';
import { useLayoutMode } from '../../shell/layout/layout-mode';
import { ViewHeader } from '../../shell/layout/ViewHeader';
import { navigateTo } from '../../shell/navigation/navigation-store';
import type { EntityScreenProps } from '../../shell/navigation/screens';
import { announce } from '../../shell/notices/announce';
import { triggerRefresh } from '../../shell/notices/refresh-store';
import { showErrorToast, showUndoToast } from '../../shell/notices/toast-store';
import { CompletionToggle } from '../cells';
import { formatCellDate } from '../cells/cell-format';
import { useGlobalColumnConfig } from '../detail/use-column-config';
import { ConfirmDestructiveAction } from '../dialogs/ConfirmDestructiveAction';
import { RowActionsMenu } from '../pickers/RowActionsMenu';
import { resolveRowOperation, type StatusRequest } from '../rows/row-operation';
import { applyRowOperation, runLifecycleWithUndoToast } from '../rows/row-operations';
import { RecurrenceEditor, saveTaskSchedule, type ScheduleChange } from '../recurrence-editor';
import { CollapsibleSection } from '../detail/CollapsibleSection';
import { DetailCard } from '../detail/DetailCard';
import { useStoredFlag } from '../detail/stored-flag';
import { RegionUnsavedChangesDialog } from '../detail/RegionUnsavedChangesDialog';
import { useTitleAnnouncement } from '../detail/use-title-announcement';
import { calendarRecurrenceFlags, dateChangeFields, type DateType } from './date-change';
import { useEscapeLeaves } from './escape-leaves';
import { ParentTaskEditor } from './ParentTaskEditor';
import { PropertiesCard } from './PropertiesCard';
import { RightColumnProvider, useRightColumn } from './right-column';
import { SubtaskList } from './SubtaskList';
import { countDescendantsForDelete, DELETE_FAILED_TEXT, deleteDescription, leaveDeletedTask } from './task-delete';
import { TagChips } from './TagsCard';
import { TaskDateField } from './TaskDateField';
import { useTaskDetail } from './use-task-detail';

const DescriptionField = lazy(() => loadNoteFields().then((module) => ({ default: module.DescriptionField })));

const RELATED_KEY = 'task-detail:related-tasks-collapsed';

function pushUndo(entry: UndoEntry | null, options?: { suppressToast?: boolean }): void {
  if (entry) undoStore.push(entry, options);
}

export function TaskDetailPage({ taskId, isPrimaryNavigation = true }: { taskId: string; isPrimaryNavigation?: boolean }) {
  return (
    <RightColumnProvider storageKey="task-detail:right-column-open" defaultOpen>
      <TaskDetailBody taskId={taskId} isPrimaryNavigation={isPrimaryNavigation} />
    </RightColumnProvider>
  );
}

export function TaskDetailScreen({ entityId, isPrimaryNavigation }: EntityScreenProps) {
  return <TaskDetailPage taskId={entityId} isPrimaryNavigation={isPrimaryNavigation} />;
}

function TaskDetailBody({ taskId, isPrimaryNavigation }: { taskId: string; isPrimaryNavigation: boolean }) {
  const { data, loadData } = useTaskDetail(taskId);
  const { task, parent, tags } = data;
  const rightColumn = useRightColumn();
  const layoutMode = useLayoutMode();
  const [relatedCollapsed, setRelatedCollapsed] = useStoredFlag(RELATED_KEY, false);
  const relatedToggle = useRef<HTMLButtonElement>(null);
  const pageRef = useRef<HTMLElement>(null);
  const [deleteOpen, setDeleteOpen] = useState(false);
  const [deleteCount, setDeleteCount] = useState(0);

  useTitleAnnouncement(task?.title ?? null, isPrimaryNavigation);
  useEscapeLeaves(isPrimaryNavigation, pageRef);

  // A failed read keeps what the page shows; the next change or refresh reads again.
  const reload = useCallback(() => void loadData().catch(() => {}), [loadData]);
  const reloadEverywhere = useCallback(() => {
    reload();
    triggerRefresh();
  }, [reload]);
  const config = useGlobalColumnConfig();

  const handleFieldUpdate = useCallback(
    async (field: string, value: unknown) => {
      if (!task) return;
      if (field === 'project_id' && typeof value === 'string') {
        const moved = await reparentProject(task.id, task.title || 'task', value, { pushUndo });
        if (moved) showUndoToast(moved.message, moved.undo);
      } else {
        const { undoEntry } = await updateTask(task.id, { [field]: value as string | number | null });
        pushUndo(undoEntry);
      }
      // Beside the primary view the edit has to show there as well.
      if (isPrimaryNavigation) reload();
      else reloadEverywhere();
    },
    [task, reload, reloadEverywhere, isPrimaryNavigation],
  );

  const handleDateChange = useCallback(
    async (type: DateType, date: string | null) => {
      if (!task) return;
      try {
        const { undoEntry } = await updateTask(task.id, dateChangeFields(task, type, date, getNow()));
        pushUndo(undoEntry);
      } catch (error) {
        showErrorToast(hostErrorMessage(error));
      }
      reload();
    },
    [task, reload],
  );

  const handleRecurrenceCommit = useCallback(
    async (change: ScheduleChange) => {
      if (!task) return;
      try {
        const { undoEntry } = await saveTaskSchedule(task, change, { isRoutine: task.is_routine === 1 });
        pushUndo(undoEntry);
      } catch (error) {
        showErrorToast(hostErrorMessage(error));
      }
      reload();
    },
    [task, reload],
  );

  const handleStatusRequest = (request: StatusRequest) => {
    if (!task) return;
    if (request.kind === 'delete') {
      void countDescendantsForDelete(task.id).then((count) => {
        setDeleteCount(count);
        setDeleteOpen(true);
      });
      return;
    }
    // A failed change has shown its own toast.
    applyRowOperation({
      operation: resolveRowOperation(task, request),
      task: { id: task.id, title: task.title },
      onRefresh: reloadEverywhere,
    // A failed status change has shown its toast and reloaded; nothing more to do here.
    }).catch(() => {});
  };

  const confirmDelete = async () => {
    if (!task) return;
    await applyRowOperation({
      operation: resolveRowOperation(task, { kind: 'delete' }),
      task: { id: task.id, title: task.title },
      onRefresh: triggerRefresh,
      callerRendersFailure: true,
    });
    announce(`Deleted: ${task.title}`, 'polite');
    setDeleteOpen(false);
    leaveDeletedTask(isPrimaryNavigation);
  };

  const handleReparent = useCallback(
    async (parentId: string | null) => {
      try {
        const { undoEntry } = await reparentTask(taskId, parentId);
        pushUndo(undoEntry);
      } catch (error) {
        showErrorToast(hostErrorMessage(error));
      }
      reload();
    },
    [taskId, reload],
  );

  return (
    <section ref={pageRef} aria-label="Task detail" className="view-page task-detail">
      <LoadingState isLoading={task === null}>
        {task && (
          <div className="task-detail-layout">
            <div className="task-detail-main">
              <ViewHeader
                titleElement={
                  <div className="task-detail-title">
                    <CompletionToggle task={task} onToggleComplete={(partial) => handleStatusRequest({ kind: 'status', partial })} />
                    <RowActionsMenu task={task} onStatusRequest={handleStatusRequest} layoutMode={layoutMode} />
                    <h1 className={task.state === 'completed' ? 'task-detail-heading task-completed' : 'task-detail-heading'}>
                      <InlineEditText value={task.title} ariaLabel="Task title" onSave={(text) => handleFieldUpdate('title', text)} />
                    </h1>
                  </div>
                }
                actions={<HeaderTrailing task={task} onRestored={reloadEverywhere} />}
              />
              <div className="task-detail-content">
                <Suspense fallback={<div className="detail-notes-placeholder" />}>
                  <DescriptionField task={{ id: task.id, title: task.title }} isPrimaryNavigation={isPrimaryNavigation} />
                </Suspense>
                <CollapsibleSection
                  label="Related tasks"
                  expanded={!relatedCollapsed}
                  onExpandedChange={(expanded) => setRelatedCollapsed(!expanded)}
                  toggleRef={relatedToggle}
                >
                  <ParentTaskEditor
                    taskId={task.id}
                    projectId={task.project_id}
                    parentTask={parent}
                    onReparent={handleReparent}
                    navigateTo={(view, id) => navigateTo(view, id)}
                    removeFocusTarget={relatedToggle}
                  />
                  <SubtaskList
                    taskId={task.id}
                    projectId={task.project_id}
                    isRoutine={task.is_routine === 1}
                    parentTaskTitle={task.title}
                  />
                </CollapsibleSection>
              </div>
            </div>
            {rightColumn.open && (
              <aside className="task-detail-right" aria-label="Task properties">
                <div className="task-detail-right-bar">
                  <button type="button" className="kit-button" data-variant="ghost" data-size="sm" onClick={() => rightColumn.setOpen(false)}>
                    Hide task properties
                  </button>
                </div>
                <DetailCard title="Scheduling">
                  <SchedulingCard task={task} onDateChange={handleDateChange} onRecurrenceCommit={handleRecurrenceCommit} />
                </DetailCard>
                <PropertiesCard
                  task={task}
                  project={data.project}
                  config={config}
                  onFieldUpdate={handleFieldUpdate}
                  onRefresh={reloadEverywhere}
                />
                <DetailCard title="Tags">
                  <TagChips taskId={task.id} tags={tags} onChanged={reload} />
                </DetailCard>
              </aside>
            )}
          </div>
        )}
      </LoadingState>
      <ConfirmDestructiveAction
        open={deleteOpen}
        onOpenChange={setDeleteOpen}
        title="Delete this task?"
        description={deleteDescription(deleteCount)}
        confirmLabel="Delete"
        errorMessage={DELETE_FAILED_TEXT}
        onConfirm={confirmDelete}
      />
      <RegionUnsavedChangesDialog isPrimaryNavigation={isPrimaryNavigation} />
    </section>
  );
}

function HeaderTrailing({ task, onRestored }: { task: VisibleTask; onRestored: () => void }) {
  const rightColumn = useRightColumn();
  const restore =
    task.archived === 1 ? (
      <button
        type="button"
        className="kit-button"
        data-variant="outline"
        data-size="sm"
        aria-label={`Restore ${task.title}`}
        onClick={() =>
          void runLifecycleWithUndoToast({ operation: 'restore', task: { id: task.id, title: task.title }, onUpdated: onRestored }).catch(
            () => {},
          )
        }
      >
        Restore
      </button>
    ) : null;
  if (rightColumn.open) return restore;
  const date = task.due_date ?? task.planned_date;
  const word = task.due_date ? 'Due' : 'Planned';
  return (
    <>
      {restore}
      {date && (
        <span className="detail-date-badge" aria-label={`${word} ${formatCellDate(date)}`}>
          <span>{word}</span> <span>{formatCellDate(date)}</span>
        </span>
      )}
      <button type="button" className="kit-button" data-variant="outline" data-size="sm" onClick={() => rightColumn.setOpen(true)}>
        Show task properties
      </button>
    </>
  );
}

function SchedulingCard({
  task,
  onDateChange,
  onRecurrenceCommit,
}: {
  task: VisibleTask;
  onDateChange: (type: DateType, date: string | null) => Promise<void>;
  onRecurrenceCommit: (change: ScheduleChange) => Promise<void>;
}) {
  const [dateSlot, setDateSlot] = useState<HTMLDivElement | null>(null);
  return (
    <>
      <div ref={setDateSlot} className="scheduling-date-slot">
        <TaskDateField task={task} {...calendarRecurrenceFlags(task, getNow())} onDateChange={onDateChange} />
      </div>
      <RecurrenceEditor
        recurrenceRule={task.recurrence_rule}
        plannedDate={task.planned_date}
        dueDate={task.due_date}
        isRoutine={task.is_routine === 1}
        dateSlot={dateSlot}
        onCommit={(change) => void onRecurrenceCommit(change)}
      />
    </>
  );
}
