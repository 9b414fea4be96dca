import { useCallback, useEffect, useMemo, useRef, useState, type CSSProperties } from 'react';
import type { PositionColumn } from '../../domain/task-positions';
import type { ProjectInfo } from '../../domain/projects';
import { getTagsForTasks, type Tag } from '../../domain/tags';
import { truncateUndoLabel } from '../../domain/undo-store';
import { Button } from '../../shell/kit/Button';
import { InlineAlert } from '../../shell/kit/InlineAlert';
import { useIsCoarsePointer, useLayoutMode } from '../../shell/layout/layout-mode';
import { useShowEnergy } from '../../shell/preferences';
import { announce } from '../../shell/notices/announce';
import { saveGlobalColumnConfig } from '../columns/column-config';
import { buildGridTemplate, getVisibleColumns } from '../columns/column-layout';
import { TASK_COLUMNS, type ColumnConfig } from '../columns/column-registry';
import { projectCellProps, type GridTask } from './grid-task';
import { TaskTreeGrid } from '../tree/TaskTreeGrid';
import { sortFlatGrid } from './apply-sort';
import { ColumnHeaderRow } from './ColumnHeaderRow';
import { typedPositionTarget } from './flat-reorder';
import { filterFlatRows, filterTree, filtersAreOff, hasHiddenMatches, type ActiveFilter, type GridFilters } from './grid-filter';
import { selectAllIds, selectUnscheduledIds, toggleId, withoutIds } from './grid-selection';
import { GridToolbar } from './GridToolbar';
import { SortableFlatList } from './SortableFlatList';
import { TaskRow } from './TaskRow';
import type { SortPair } from './task-sort';
import { afterPaint } from './after-paint';
import { rowTracks } from './row-tracks';
import { useBlockerCounts } from './use-blocker-counts';
import { useGridViewState, type ViewMode } from './use-grid-view-state';
import './grid.css';
import { countText } from '../../shell/count-text';

export type GridTreeNode = GridTask & { depth: number; children: GridTreeNode[] };

export interface TaskGridProps {
  tasks: readonly GridTask[];
  treeNodes?: readonly GridTreeNode[];
  taskTagsMap?: ReadonlyMap<string, readonly Tag[]>;
  columnConfig: ColumnConfig;
  entityType: string;
  entityId: string;
  ariaLabel: string;
  onColumnConfigChanged: (config: ColumnConfig) => void;
  onReorder?: (taskId: string, beforeId: string | null, afterId: string | null) => void;
  onUpdated: () => void;
  /** A write to one row's own columns: the page reads that row back instead of every row. */
  onRowUpdated?: (taskId: string) => void;
  /** The rows' blocker counts when the page reads them with the rows; else the grid reads them. */
  blockerCounts?: ReadonlyMap<string, number>;
  positionField?: PositionColumn;
  showViewToggle?: boolean;
  showReady?: boolean;
  showActiveFilter?: boolean;
  defaultActiveFilter?: ActiveFilter;
  showSelect?: boolean;
  showDismiss?: boolean;
  /** Rows laid out as in a narrow window whatever the window's width, for a grid in a narrow box. */
  compact?: boolean;
  domainColor?: string;
  onFocusedTaskChange?: (id: string, title: string) => void;
  projectInfo?: ReadonlyMap<string, ProjectInfo>;
  onViewModeChange?: (mode: ViewMode) => void;
  lockedViewMode?: ViewMode;
  isRoutine?: boolean;
  archived?: boolean;
}

const NO_TAGS: readonly Tag[] = [];
const NO_IDS: readonly string[] = [];
const NO_SORT: SortPair = { primary: null, secondary: null };
function treeIds(nodes: readonly GridTreeNode[]): string[] {
  return nodes.flatMap((node) => [node.id, ...treeIds(node.children)]);
}

const labelOf = (columnId: string) => TASK_COLUMNS.find((column) => column.id === columnId)?.label ?? columnId;

/** The tags of every row, read in one call per load of the rows when the screen has not read them. */
function useRowTags(ids: readonly string[], given: ReadonlyMap<string, readonly Tag[]> | undefined) {
  const [tags, setTags] = useState<ReadonlyMap<string, readonly Tag[]>>(new Map());
  const key = ids.join(',');
  useEffect(() => {
    if (given || key === '') return;
    let live = true;
    void getTagsForTasks(key === '' ? [] : key.split(','))
      .then((map) => live && setTags(map))
      // A failed read leaves the tags shown; the next change reads again.
      .catch(() => {});
    return () => {
      live = false;
    };
  }, [key, given]);
  return given ?? tags;
}

export function TaskGrid(props: TaskGridProps) {
  const {
    tasks,
    treeNodes = [],
    columnConfig,
    entityType,
    entityId,
    ariaLabel,
    onColumnConfigChanged,
    onReorder,
    onUpdated,
    onRowUpdated,
    positionField = 'tree_position',
    showViewToggle = true,
    showReady = true,
    showActiveFilter = false,
    showSelect = false,
    showDismiss = false,
    compact = false,
    isRoutine = false,
    archived = false,
    lockedViewMode,
  } = props;
  // The stored mode and filters shape the rows only where the user can change them.
  const readsStored = (showViewToggle && !lockedViewMode) || showActiveFilter || showReady;
  const view = useGridViewState({ entityType, entityId }, { lockedViewMode, defaultActiveFilter: props.defaultActiveFilter, readsStored });
  const { viewMode } = view;
  const [selectMode, setSelectMode] = useState(false);
  const [selectedIds, setSelectedIds] = useState<ReadonlySet<string>>(new Set());
  const [sort, setSort] = useState<SortPair>(NO_SORT);
  const isCompact = useLayoutMode() === 'compact' || compact;
  const isCoarse = useIsCoarsePointer();
  const showReorder = onReorder !== undefined;

  useEffect(() => {
    setSelectMode(false);
    // An empty selection stays the same set: every row takes it, and a new one draws them all again.
    setSelectedIds((current) => (current.size === 0 ? current : new Set()));
  }, [entityId]);

  const filters: GridFilters = { active: view.activeFilter, ready: view.readyFilter, showActive: showActiveFilter, showReady };
  const rows = useMemo(
    () => filterFlatRows(tasks, filters, { archived, viewMode }),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [tasks, filters.active, filters.ready, showActiveFilter, showReady, archived, viewMode],
  );
  const tree = useMemo(
    () => filterTree(treeNodes, filters, archived),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [treeNodes, filters.active, filters.ready, showActiveFilter, showReady, archived],
  );
  const rowIds = useMemo(() => [...new Set([...tasks.map((task) => task.id), ...treeIds(treeNodes)])], [tasks, treeNodes]);
  const showEnergy = useShowEnergy();
  const options = { viewMode, isRoutine, archived, isCompact, showReorder, showDismiss, selectMode, isCoarse, showEnergy };
  const columns = getVisibleColumns(TASK_COLUMNS, columnConfig, options);
  // Only the tags cell and the sort by its column read tags; while it is hidden rows neither wait
  // for them nor draw again when they come.
  const showsTags = columns.includes('tags');
  const rowTags = useRowTags(showsTags ? rowIds : NO_IDS, props.taskTagsMap);
  const ownCounts = useBlockerCounts(
    rowIds,
    useMemo(() => [props.tasks, props.treeNodes], [props.tasks, props.treeNodes]),
    props.blockerCounts === undefined,
  );
  const blockerCounts = props.blockerCounts ?? ownCounts;
  const hasTasks = tasks.length > 0 || treeNodes.length > 0;
  const visibleCount = viewMode === 'flat' ? rows.length : tree.length;

  const toggleViewMode = () => {
    const next: ViewMode = viewMode === 'flat' ? 'tree' : 'flat';
    view.changeViewMode(next);
    setSelectMode(false);
    setSelectedIds(new Set());
    props.onViewModeChange?.(next);
  };

  const select = (ids: Set<string>) => {
    setSelectedIds(ids);
    announce(`${countText(ids.size, 'task', 'tasks')} selected`);
  };

  const clearFilters = () => {
    view.setActiveFilter('all');
    view.setReadyFilter('all');
  };

  const onSortColumn = (pair: SortPair) => {
    setSort(pair);
    void sortFlatGrid(rows, pair, {
      positionField,
      tagCount: (id) => rowTags.get(id)?.length ?? 0,
      labelOf,
    })
      .then((sorted) => sorted && onUpdated())
      .catch((error: unknown) => console.error('[grid] sort failed:', error));
  };

  // A cell's write reloads the rows after the frame that shows the cell's new value: in the page's
  // own database the reload of a long list runs before the browser could paint.
  const latestUpdated = useRef(onUpdated);
  latestUpdated.current = onUpdated;
  const reloadAfterPaint = useCallback(() => afterPaint(() => latestUpdated.current()), []);
  const latestRowUpdated = useRef(onRowUpdated);
  latestRowUpdated.current = onRowUpdated;
  const readsOneRow = onRowUpdated !== undefined;
  const rowReloadAfterPaint = useMemo(
    () => (readsOneRow ? (taskId: string) => afterPaint(() => latestRowUpdated.current?.(taskId)) : undefined),
    [readsOneRow],
  );

  const toggleSelect = useCallback((id: string) => setSelectedIds((current) => toggleId(current, id)), []);
  const dropFromSelection = useCallback((ids: readonly string[]) => setSelectedIds((current) => withoutIds(current, ids)), []);

  // Rows that did not change keep their earlier callbacks, so these read the rows as they are now.
  const latest = useRef({ rows, onReorder });
  latest.current = { rows, onReorder };
  const moveToPosition = (from: number) => (position: number) => {
    const target = typedPositionTarget(
      latest.current.rows.map((row) => row.id),
      from,
      position,
    );
    if (target) latest.current.onReorder?.(target.movedId, target.beforeId, target.afterId);
  };

  const layout = isCompact ? 'flex' : 'subgrid';
  const blockLayout = isCompact || viewMode === 'tree' || visibleCount === 0;
  const showHeader = hasTasks && visibleCount > 0 && !isCompact && viewMode === 'flat';

  // Drawn before its stored view is known, the grid would show the default body and then another.
  if (!view.settled) return <div className="task-grid" aria-busy="true" />;

  return (
    <div className="task-grid" data-view-mode={viewMode}>
      {hasTasks && (
        <GridToolbar
          ariaLabel={ariaLabel}
          columnRegistry={TASK_COLUMNS}
          columnConfig={columnConfig}
          onColumnConfigChanged={onColumnConfigChanged}
          onColumnPersist={saveGlobalColumnConfig}
          viewMode={viewMode}
          onViewModeToggle={toggleViewMode}
          showViewToggle={showViewToggle && !lockedViewMode}
          showSelect={showSelect}
          selectMode={selectMode}
          selectedIds={selectedIds}
          onSelectModeChange={(on, selection) => {
            setSelectMode(on);
            setSelectedIds(new Set(selection));
          }}
          onSelectAll={() => select(selectAllIds(tasks))}
          onSelectUnscheduled={() => select(selectUnscheduledIds(tasks))}
          onClearSelected={() => {
            setSelectedIds(new Set());
            announce('Selection cleared');
          }}
          showActiveFilter={showActiveFilter}
          activeFilter={view.activeFilter}
          onActiveFilterChange={view.setActiveFilter}
          showReady={showReady}
          readyFilter={view.readyFilter}
          onReadyFilterChange={view.setReadyFilter}
          onClearFilters={clearFilters}
          clearFiltersDisabled={view.activeFilter === 'all' && view.readyFilter === 'all'}
          isRoutine={isRoutine}
          archived={archived}
          showReorder={showReorder}
          compact={isCompact}
        />
      )}
      {viewMode === 'tree' && hasHiddenMatches(treeNodes, filters) && !archived && (
        <InlineAlert type="info">Some matching tasks are hidden under filtered parents.</InlineAlert>
      )}
      <div
        role={viewMode === 'flat' ? 'grid' : 'group'}
        aria-label={`${ariaLabel} grid`}
        aria-rowcount={viewMode === 'flat' ? rows.length + (showHeader ? 1 : 0) : undefined}
        data-task-grid="true"
        data-grid-container="true"
        className="task-grid-container"
        data-block={blockLayout || undefined}
        data-row-tracks={blockLayout ? undefined : 'true'}
        style={blockLayout ? undefined : ({ '--row-tracks': rowTracks(buildGridTemplate(TASK_COLUMNS, columnConfig, options)) } as CSSProperties)}
      >
        {showHeader && (
          <ColumnHeaderRow
            columnRegistry={TASK_COLUMNS}
            columnConfig={columnConfig}
            sort={sort}
            onSortColumn={onSortColumn}
            onConfigChanged={onColumnConfigChanged}
            onPersistColumnOrder={saveGlobalColumnConfig}
            ariaLabel={ariaLabel}
            {...options}
          />
        )}
        {hasTasks && visibleCount === 0 && !filtersAreOff(filters) && (
          <p className="task-grid-empty">
            No tasks match your filters.{' '}
            <Button variant="link" size="sm" onClick={clearFilters}>
              Clear filters
            </Button>
          </p>
        )}
        {viewMode === 'flat' && rows.length > 0 && (
          <SortableFlatList
            items={rows}
            getItemId={(task) => task.id}
            getItemLabel={(task) => truncateUndoLabel(task.title)}
            {...(onReorder ? { onReorder } : {})}
            ariaLabel={`${ariaLabel} rows`}
            headerRowCount={showHeader ? 1 : 0}
            renderRow={(task, focus) => (
              <TaskRow
                task={task}
                columns={columns}
                layout={layout}
                focus={focus}
                showReorder={showReorder}
                showDismiss={showDismiss}
                archived={archived}
                selectMode={selectMode}
                selected={selectedIds.has(task.id)}
                onToggleSelect={toggleSelect}
                cellContext={{
                  onRefresh: reloadAfterPaint,
                  ...(rowReloadAfterPaint ? { onRowRefresh: rowReloadAfterPaint } : {}),
                  tags: (showsTags && rowTags.get(task.id)) || NO_TAGS,
                  ...projectCellProps(task.project_id, props.projectInfo, props.domainColor),
                  durationStep: positionField === 'daily_position' ? 15 : 10,
                  ordinal: focus.rowIndex + 1,
                  ...(onReorder ? { onMoveToPosition: moveToPosition(focus.rowIndex) } : {}),
                  selection: selectedIds,
                  onSelectionApplied: dropFromSelection,
                  blockerCount: blockerCounts.get(task.id) ?? 0,
                }}
              />
            )}
          />
        )}
        {viewMode === 'tree' && tree.length > 0 && (
          <TaskTreeGrid
            nodes={tree}
            onUpdated={onUpdated}
            {...(rowReloadAfterPaint ? { onRowUpdated: rowReloadAfterPaint } : {})}
            {...(showsTags ? { tagsByTask: rowTags } : {})}
            columnConfig={columnConfig}
            entityType={entityType}
            entityId={entityId}
            onColumnConfigChanged={onColumnConfigChanged}
            ariaLabel={ariaLabel}
            isRoutine={isRoutine}
            archived={archived}
            selectMode={selectMode}
            selectedIds={selectedIds}
            onToggleSelect={toggleSelect}
            onSelectionApplied={dropFromSelection}
            blockerCounts={blockerCounts}
            disableRowFocusBroadcast={lockedViewMode !== undefined}
            {...(props.domainColor ? { domainColor: props.domainColor } : {})}
            {...(props.projectInfo ? { projectInfo: props.projectInfo } : {})}
            {...(props.onFocusedTaskChange && !lockedViewMode ? { onFocusedTaskChange: props.onFocusedTaskChange } : {})}
          />
        )}
      </div>
    </div>
  );
}
