import { lazy, Suspense, useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { changeProjectState, deleteProject, updateProject, type ProjectInfo, type ProjectStatus } from '../../domain/projects';
import { reorderTaskBetween, type TaskTreeNode } from '../../domain/task-tree';
import { formatEstimate } from '../../domain/daily-planning';
import { undoStore } from '../../domain/undo-store';
import { loadNoteFields } from '../../notes/note-fields-code';
import type { UndoEntry } from '../../data';
import { EmptyState } from '../../shell/kit/EmptyState';
import { InlineEditText } from '../../shell/kit/inline-edit';
import { LoadingState } from '../../shell/kit/LoadingState';
import { ViewHeader } from '../../shell/layout/ViewHeader';
import { closePanel } from '../../shell/layout/panel-controls';
import { navigateTo, useNavigationStore } from '../../shell/navigation/navigation-store';
import type { EntityScreenProps } from '../../shell/navigation/screens';
import { triggerRefresh } from '../../shell/notices/refresh-store';
import { showErrorToast, useToastStore } from '../../shell/notices/toast-store';
import { useGlobalColumnConfig } from '../detail/use-column-config';
import { RegionUnsavedChangesDialog } from '../detail/RegionUnsavedChangesDialog';
import { useShownAfterPaint } from '../detail/use-shown-after-paint';
import { useTitleAnnouncement } from '../detail/use-title-announcement';
import { ConfirmDestructiveAction } from '../dialogs/ConfirmDestructiveAction';
import { TaskGrid } from '../grid/TaskGrid';
import type { ColumnConfig } from '../columns/column-registry';
import { QuickAdd } from '../quick-add';
import { ArchivePill, ProjectHeaderControls } from './header-pills';
import { MarkRemainingMenu } from './MarkRemainingMenu';
import { useQuickAddParentFocus, type QuickAddParent } from './quick-add-parent';
import { statusOptionsFor, sumRoutineDurations } from './project-status';
import { UnscheduledNotice, useScheduleAnnouncements } from './UnscheduledNotice';
import { useTreeBodyShown } from './tree-body';
import { projectTreeOf, useProjectDetail } from './use-project-detail';

const ProjectNarrativeField = lazy(() => loadNoteFields().then((module) => ({ default: module.ProjectNarrativeField })));

const INBOX_EMPTY =
  'Inbox is your quick-capture spot. Any task you add without a project lands here first. Sort them out (or not) later by changing the project in the row or task detail view.';
const ROUTINE_EMPTY =
  'Routines are repeating sequences. Add tasks above, then schedule them to run daily, weekly, or whenever you choose. When all tasks are complete, the routine starts over.';
const PROJECT_EMPTY = 'No tasks yet. Add one above.';
const ADDED_TOAST_MS = 6000;
const QUICK_ADD_INPUT_ID = 'task-input-project';
const NO_TREE: TaskTreeNode[] = [];
const NOTES_PLACEHOLDER = <div className="detail-notes-placeholder" />;

function pushUndo(entry: UndoEntry | null): void {
  if (entry) undoStore.push(entry);
}

/** Reopens the current view and entity without archive mode. */
function leaveArchiveMode(): void {
  const { currentView, selectedEntityId, entityType } = useNavigationStore.getState();
  navigateTo(currentView, selectedEntityId, { entityType, archiveMode: false });
}

export function ProjectDetailScreen({ entityId, isPrimaryNavigation }: EntityScreenProps) {
  return <ProjectDetailPage projectId={entityId} isPrimaryNavigation={isPrimaryNavigation} />;
}

export function ProjectDetailPage({ projectId, isPrimaryNavigation = true }: { projectId: string; isPrimaryNavigation?: boolean }) {
  const storeArchiveMode = useNavigationStore((s) => s.archiveMode);
  const isNewEntity = useNavigationStore((s) => s.isNewEntity);
  // Archive mode belongs to the primary region's history; the panel shows the live tasks.
  const archiveMode = isPrimaryNavigation && storeArchiveMode;
  // The layout is global: a new project reads it again, its type arriving with it does not.
  const loadedConfig = useGlobalColumnConfig(projectId);
  const [changedConfig, setChangedConfig] = useState<ColumnConfig | null>(null);
  const config = changedConfig ?? loadedConfig;
  const { data, loadData, loadRow } = useProjectDetail(projectId, archiveMode, leaveArchiveMode);
  const { project, domain, domains, rows, rowsProjectId, tags } = data;
  const [removeOpen, setRemoveOpen] = useState(false);
  const [quickAddParent, setQuickAddParent] = useState<QuickAddParent | null>(null);
  const pageRef = useRef<HTMLElement>(null);
  const isInbox = project?.is_inbox === 1;
  const isRoutine = project?.project_type === 'routine';
  const ownRows = useMemo(() => (rowsProjectId === projectId ? rows : []), [rows, rowsProjectId, projectId]);
  const { treeShown, bodySettled, viewModeChanged } = useTreeBodyShown(projectId, isRoutine, rowsProjectId === projectId);
  const rowsDrawable = config !== null && bodySettled;
  // The notes editor's set-up is the largest piece of an opening's work: it starts once the rows
  // (or the page without any) are on screen.
  const notesShown = useShownAfterPaint(rowsDrawable && project?.id === projectId && rowsProjectId === projectId ? projectId : null);
  // Nesting thousands of rows is left out while only the flat body is on screen.
  const { archived } = data;
  const tree = useMemo(
    () => (treeShown && rowsProjectId === projectId ? projectTreeOf(rows, archived) : NO_TREE),
    [treeShown, rowsProjectId, projectId, rows, archived],
  );

  useTitleAnnouncement(project?.name ?? null, isPrimaryNavigation);
  useQuickAddParentUpkeep(projectId, ownRows, quickAddParent, setQuickAddParent);
  useEffect(() => setChangedConfig(null), [projectId]);
  useScheduleAnnouncements(isRoutine && rowsProjectId === projectId ? projectId : null, ownRows);

  // A failed read keeps what the page shows; the next change or refresh reads again.
  const reload = useCallback(() => void loadData().catch(() => {}), [loadData]);
  const reloadRow = useCallback((taskId: string) => void loadRow(taskId).catch(() => {}), [loadRow]);

  const rename = async (name: string) => {
    const { undoEntry } = await updateProject(projectId, { name });
    pushUndo(undoEntry);
    useNavigationStore.getState().clearNewEntity();
    reload();
    triggerRefresh();
  };

  const changeState = async (state: string) => {
    try {
      const { undoEntry } = await changeProjectState(projectId, state as ProjectStatus);
      pushUndo(undoEntry);
    } catch {
      showErrorToast('Could not change status');
      return;
    }
    triggerRefresh();
    if (state === 'invisible') navigateTo('daily');
    else reload();
  };

  const changeDescription = async (description: string) => {
    const { undoEntry } = await updateProject(projectId, { description });
    pushUndo(undoEntry);
    reload();
  };

  const changeDomain = async (domainId: string | null) => {
    try {
      const { undoEntry } = await updateProject(projectId, { domain_id: domainId });
      pushUndo(undoEntry);
    } catch {
      return;
    }
    reload();
    triggerRefresh();
  };

  const afterQuickAdd = () => {
    reload();
    if (!archiveMode || !project) return;
    useToastStore.getState().show({
      priority: 'info',
      message: `Added to ${project.name}.`,
      action: { label: 'View', onClick: leaveArchiveMode },
      duration: ADDED_TOAST_MS,
    });
  };

  const remove = async () => {
    const { undoEntry } = await deleteProject(projectId);
    pushUndo(undoEntry);
    triggerRefresh();
    setRemoveOpen(false);
    // Removed from the panel, the panel closes and the primary view stays where it is.
    if (isPrimaryNavigation) navigateTo('daily');
    else closePanel();
  };

  const focusTask = useCallback(
    (id: string, title: string) => {
      const row = ownRows.find((candidate) => candidate.id === id);
      // In a routine only a top-level item can take sub-items.
      setQuickAddParent(isRoutine && row?.parent_task_id ? null : { id, title });
    },
    [ownRows, isRoutine],
  );
  const clearQuickAddParent = useCallback(() => setQuickAddParent(null), []);
  useQuickAddParentFocus(pageRef, QUICK_ADD_INPUT_ID, focusTask, clearQuickAddParent);

  const total = isRoutine ? sumRoutineDurations(ownRows) : null;
  const domainColor = isInbox ? null : (domain?.color ?? null);

  return (
    <section ref={pageRef} aria-label={isInbox ? 'Inbox' : 'Project detail'} className="view-page project-detail">
      <LoadingState isLoading={project === null}>
        {project && (
          <>
            <ViewHeader
              domainColor={domainColor}
              titleElement={
                <h1 className="project-detail-heading">
                  <InlineEditText
                    key={project.id}
                    value={project.name}
                    ariaLabel={isInbox ? 'Inbox' : 'Name'}
                    readOnly={isInbox}
                    autoEdit={isNewEntity && isPrimaryNavigation && !isInbox}
                    onSave={rename}
                  />
                  {archiveMode && <span className="project-archive-suffix"> · Archive</span>}
                </h1>
              }
              actions={
                <>
                  <ProjectHeaderControls
                    state={project.status}
                    stateOptions={statusOptionsFor(project.status)}
                    domainId={project.domain_id}
                    domainName={domain?.name ?? null}
                    domainOptions={domains.map(({ id, name, color }) => ({ id, name, color }))}
                    isInbox={isInbox}
                    onStateChange={(state) => void changeState(state)}
                    onDomainChange={(id) => void changeDomain(id)}
                    onDelete={() => setRemoveOpen(true)}
                  />
                  <ArchivePill projectName={project.name} archiveMode={archiveMode} hasArchivedItems={data.hasArchivedItems} />
                </>
              }
            >
              {total !== null && <p className="body">Total duration: {formatEstimate(total)}</p>}
              {!isInbox && (
                <InlineEditText
                  key={`${project.id}:description`}
                  value={project.description ?? ''}
                  ariaLabel="Description"
                  placeholder="Add a description..."
                  onSave={changeDescription}
                />
              )}
            </ViewHeader>
            <div className="project-detail-content">
              {notesShown ? (
                <Suspense fallback={NOTES_PLACEHOLDER}>
                  <ProjectNarrativeField project={{ id: project.id, name: project.name }} isPrimaryNavigation={isPrimaryNavigation} />
                </Suspense>
              ) : (
                NOTES_PLACEHOLDER
              )}
              <QuickAdd
                inputId={QUICK_ADD_INPUT_ID}
                defaultProjectId={project.id}
                parentTaskId={quickAddParent?.id ?? null}
                parentTaskTitle={quickAddParent?.title ?? null}
                onClearParent={clearQuickAddParent}
                onTaskCreated={afterQuickAdd}
              />
              {isRoutine && <UnscheduledNotice routineId={project.id} rows={ownRows} />}
              {/* Until this project's rows are read it is not known to be empty. */}
              {config !== null && rowsProjectId === projectId && ownRows.length === 0 && (
                <EmptyState message={isInbox ? INBOX_EMPTY : isRoutine ? ROUTINE_EMPTY : PROJECT_EMPTY} />
              )}
              {rowsDrawable && ownRows.length > 0 && (
                <TaskGrid
                  tasks={ownRows}
                  treeNodes={tree}
                  taskTagsMap={data.tagsByTask}
                  columnConfig={config}
                  entityType="project"
                  entityId={project.id}
                  ariaLabel={`${project.name} tasks`}
                  onColumnConfigChanged={setChangedConfig}
                  positionField="flat_position"
                  onReorder={(taskId, beforeId, afterId) =>
                    void reorderTaskBetween(taskId, 'flat_position', beforeId, afterId).then(reload, reload)
                  }
                  onUpdated={reload}
                  onRowUpdated={reloadRow}
                  {...(data.blockerCounts ? { blockerCounts: data.blockerCounts } : {})}
                  isRoutine={isRoutine}
                  {...(isRoutine ? { lockedViewMode: 'tree' as const, showViewToggle: false } : {})}
                  showSelect={isRoutine}
                  showActiveFilter={!archiveMode && !isRoutine}
                  showReady={!archiveMode && !isRoutine}
                  archived={archiveMode}
                  {...(domainColor ? { domainColor } : {})}
                  projectInfo={projectInfoOf(project.id, project.name, domainColor)}
                  onFocusedTaskChange={focusTask}
                  onViewModeChange={(mode) => {
                    viewModeChanged(mode);
                    if (mode === 'flat') clearQuickAddParent();
                  }}
                />
              )}
              {isRoutine && <MarkRemainingMenu routineProjectId={project.id} onResolved={reload} />}
              {tags.length > 0 && (
                <ul className="detail-chips" aria-label="Project tags">
                  {tags.map((tag) => (
                    <li key={tag.id} className="detail-chip">
                      {tag.name}
                    </li>
                  ))}
                </ul>
              )}
            </div>
            <ConfirmDestructiveAction
              open={removeOpen}
              onOpenChange={setRemoveOpen}
              title="Remove this project?"
              description={
                ownRows.length > 0
                  ? 'The project and its tasks will be removed. You can undo this.'
                  : 'The project will be removed. You can undo this.'
              }
              onConfirm={remove}
            />
          </>
        )}
      </LoadingState>
      <RegionUnsavedChangesDialog isPrimaryNavigation={isPrimaryNavigation} />
    </section>
  );
}

function projectInfoOf(id: string, name: string, color: string | null): ReadonlyMap<string, ProjectInfo> {
  return new Map([[id, { name, color, initials: Array.from(name).slice(0, 2).join('').toUpperCase() }]]);
}

/** The quick-add parent goes with its project and its row, and Escape anywhere lets it go. */
function useQuickAddParentUpkeep(
  projectId: string,
  rows: readonly { id: string }[],
  parent: { id: string } | null,
  setParent: (parent: null) => void,
): void {
  useEffect(() => setParent(null), [projectId, setParent]);
  useEffect(() => {
    if (parent && !rows.some((row) => row.id === parent.id)) setParent(null);
  }, [rows, parent, setParent]);
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === 'Escape') setParent(null);
    };
    document.addEventListener('keydown', onKeyDown);
    return () => document.removeEventListener('keydown', onKeyDown);
  }, [setParent]);
}
