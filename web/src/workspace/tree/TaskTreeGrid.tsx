import { DndContext, DragOverlay } from '@dnd-kit/core';
import { Fragment, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type CSSProperties, type FocusEvent, type KeyboardEvent, type MouseEvent } from 'react';
import { flushSync } from 'react-dom';
import type { ProjectInfo } from '../../domain/projects';
import type { Tag } from '../../domain/tags';
import { ChevronDownIcon } from '../../shell/kit/icons';
import { useIsCoarsePointer, useLayoutMode } from '../../shell/layout/layout-mode';
import { useShowEnergy } from '../../shell/preferences';
import { saveGlobalColumnConfig } from '../columns/column-config';
import { buildGridTemplate, getVisibleColumns } from '../columns/column-layout';
import { TASK_COLUMNS, type ColumnConfig } from '../columns/column-registry';
import { ColumnHeaderRow } from '../grid/ColumnHeaderRow';
import { DRAG_ACCESSIBILITY } from '../grid/drag-announcer';
import { controlIndexOf, focusNearestHeaderCell, focusRowControl, setRowTabIndex, shiftTabFromRow } from '../grid/row-focus';
import { rowTracks } from '../grid/row-tracks';
import { useRowWindow } from '../grid/row-window';
import { RowGap, WINDOWED_MEASURING } from '../grid/SortableFlatList';
import type { SortPair } from '../grid/task-sort';
import { TaskRow } from '../grid/TaskRow';
import { projectCellProps, type GridTask } from '../grid/grid-task';
import { allParentIds, containsNode, indentMove, nextExpansion, outdentMove, visibleRows, type IndentMove } from './tree-model';
import { sortTree } from './tree-sort';
import { GhostConfirm } from './GhostConfirm';
import { isTextField, runMove } from './tree-keyboard-moves';
import { useGhostConfirm } from './use-ghost-confirm';
import { TreeRowShell } from './TreeRowShell';
import { CIRCULAR_MOVE_MESSAGE, useTreeDrag, zoneCollision } from './use-tree-drag';

export { CIRCULAR_MOVE_MESSAGE };

export type TreeGridNode = GridTask & { children: TreeGridNode[]; depth?: number };

export interface TaskTreeGridProps {
  nodes: readonly TreeGridNode[];
  onUpdated: () => void;
  onRowUpdated?: (taskId: string) => void;
  tagsByTask?: ReadonlyMap<string, readonly Tag[]>;
  domainColor?: string;
  onFocusedTaskChange?: (id: string, title: string) => void;
  disableRowFocusBroadcast?: boolean;
  columnConfig?: ColumnConfig;
  entityType?: string;
  entityId?: string;
  onColumnConfigChanged?: (config: ColumnConfig) => void;
  projectInfo?: ReadonlyMap<string, ProjectInfo>;
  ariaLabel?: string;
  isRoutine?: boolean;
  archived?: boolean;
  selectMode?: boolean;
  selectedIds?: ReadonlySet<string>;
  onToggleSelect?: (id: string) => void;
  /** Ids a schedule was applied to, which leave the selection. */
  onSelectionApplied?: (ids: readonly string[]) => void;
  /** Blocker counts of the rows, read once per load by the grid. */
  blockerCounts?: ReadonlyMap<string, number>;
}

const NO_TAGS: readonly Tag[] = [];
const NO_IDS: ReadonlySet<string> = new Set();
const NO_SORT: SortPair = { primary: null, secondary: null };




export function TaskTreeGrid({
  nodes,
  onUpdated,
  onRowUpdated,
  tagsByTask,
  domainColor,
  onFocusedTaskChange,
  disableRowFocusBroadcast = false,
  columnConfig,
  entityType = 'project',
  entityId = '',
  onColumnConfigChanged,
  projectInfo,
  ariaLabel,
  isRoutine = false,
  archived = false,
  selectMode = false,
  selectedIds = NO_IDS,
  onToggleSelect,
  onSelectionApplied,
  blockerCounts,
}: TaskTreeGridProps) {
  const [expanded, setExpanded] = useState<Set<string>>(() => allParentIds(nodes));
  const parentsSeen = useRef<Set<string>>(allParentIds(nodes));
  const [focusedIndex, setFocusedIndex] = useState(-1);
  const controlIndex = useRef(0);
  const listRef = useRef<HTMLDivElement | null>(null);
  const treeRef = useRef<HTMLDivElement | null>(null);
  const [sort, setSort] = useState<SortPair>(NO_SORT);
  const isCompact = useLayoutMode() === 'compact';
  const isCoarse = useIsCoarsePointer();

  useEffect(() => {
    // Taken now: React may run the updater only at the next render, after the ref moved on, and a
    // parent new in this list would then count as seen and stay folded.
    const seenBefore = parentsSeen.current;
    setExpanded((current) => nextExpansion(current, seenBefore, nodes));
    parentsSeen.current = allParentIds(nodes);
  }, [nodes]);

  const rows = useMemo(() => visibleRows(nodes, expanded), [nodes, expanded]);
  const latestRows = useRef(rows);
  latestRows.current = rows;
  const config = columnConfig ?? { column_order: [], hidden_columns: [] };
  const showEnergy = useShowEnergy();
  const options = { viewMode: 'tree' as const, isRoutine, archived, isCompact, showReorder: true, selectMode, isCoarse, showEnergy };
  const expand = useCallback((id: string) => setExpanded((current) => new Set(current).add(id)), []);
  const drag = useTreeDrag({ nodes, expanded, onExpand: expand, onUpdated });
  const focusRowFromStart = useCallback((index: number) => {
    controlIndex.current = -1;
    focusRowRef.current(index);
  }, []);
  const { ghost, ghostAnchor, ghostHandlers, confirmGhost, cancelGhost } = useGhostConfirm({ nodes, rowsRef: latestRows, treeRef, focusRowFromStart });

  const columns = getVisibleColumns(TASK_COLUMNS, config, options);

  const rowElement = (index: number) => listRef.current?.querySelector(`:scope > [data-row-index="${index}"]`) ?? null;
  const tabIndexOf = (index: number): 0 | -1 => (index === Math.max(focusedIndex, 0) ? 0 : -1);

  useLayoutEffect(() => {
    for (const row of listRef.current?.querySelectorAll(':scope > [data-row-index]') ?? []) {
      const index = Number(row.getAttribute('data-row-index'));
      setRowTabIndex(row, tabIndexOf(index));
    }
  });

  // The target row may not be drawn: scroll to it and pin it as focused, then move the focus.
  const focusRow = (index: number) => {
    const clamped = Math.max(0, Math.min(index, latestRows.current.length - 1));
    rowWindow.scrollToRow(clamped);
    flushSync(() => setFocusedIndex(clamped));
    const row = rowElement(clamped);
    if (row) focusRowControl(row, controlIndex.current);
  };

  const focusRowRef = useRef(focusRow);
  focusRowRef.current = focusRow;
  const latestToggle = useRef({ rows, expanded, focusedIndex });
  latestToggle.current = { rows, expanded, focusedIndex };

  // Rows that did not change keep their earlier chevron handlers, so this reads the tree as it is now.
  const toggle = (id: string) => {
    const { rows, expanded, focusedIndex } = latestToggle.current;
    const focusedRow = rows[focusedIndex];
    const collapsing = expanded.has(id);
    setExpanded((current) => {
      const next = new Set(current);
      if (collapsing) next.delete(id);
      else next.add(id);
      return next;
    });
    // Collapsing the parent of the focused row hands focus to the parent.
    if (collapsing && focusedRow) {
      const parentRow = rows.findIndex((row) => row.node.id === id);
      const node = rows[parentRow]?.node;
      if (node && node.id !== focusedRow.node.id && containsNode(node, focusedRow.node.id)) {
        requestAnimationFrame(() => focusRowRef.current(parentRow));
      }
    }
  };

  const move = (found: IndentMove | null, title: string) => {
    if (!found) return;
    void runMove(found, title).then((moved) => {
      if (found.kind === 'under' && moved) setExpanded((current) => new Set(current).add(found.parentId));
      onUpdated();
    });
  };

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.defaultPrevented || drag.activeId !== null) return;
    const target = event.target as Element;
    if (!listRef.current?.contains(target)) return;
    const rowEl = target.closest('[data-row-index]');
    if (!rowEl || rowEl.parentElement !== listRef.current) return;
    const index = Number(rowEl.getAttribute('data-row-index'));
    const row = rows[index];
    if (!row) return;
    const control = controlIndexOf(rowEl, target);
    if (control >= 0) controlIndex.current = control;
    const inText = isTextField(target);
    if (event.altKey && (event.key === 'ArrowRight' || event.key === 'ArrowLeft')) {
      if (inText) return;
      event.preventDefault();
      move(event.key === 'ArrowRight' ? indentMove(nodes, row.node.id) : outdentMove(nodes, row.node.id), row.node.title);
      return;
    }
    if (inText || event.altKey || event.ctrlKey || event.metaKey) return;
    if (event.key === 'ArrowDown') {
      event.preventDefault();
      focusRow(focusedIndex < 0 ? 0 : index + 1);
    } else if (event.key === 'ArrowUp') {
      event.preventDefault();
      if (index === 0) focusNearestHeaderCell(target);
      else focusRow(index - 1);
    } else if (event.key === 'Tab' && event.shiftKey) {
      const moved = shiftTabFromRow(rowEl, index, target, rowElement(index - 1));
      if (moved === null) return;
      event.preventDefault();
      if (moved >= 0) setFocusedIndex(moved);
    }
  };

  const onFocus = (event: FocusEvent<HTMLDivElement>) => {
    const target = event.target as Element;
    const rowEl = target.closest('[data-row-index]');
    if (!rowEl || rowEl.parentElement !== listRef.current) return;
    const index = Number(rowEl.getAttribute('data-row-index'));
    const control = controlIndexOf(rowEl, target);
    if (control >= 0) controlIndex.current = control;
    if (index !== focusedIndex) {
      setFocusedIndex(index);
      const row = rows[index];
      const inTitle = target.closest('[data-column="name"]') && !target.closest('[data-tree-chevron]');
      if (row && inTitle && !disableRowFocusBroadcast) onFocusedTaskChange?.(row.node.id, row.node.title);
    }
  };

  // A click beside the controls still lands the keyboard in the row.
  const onRowBackgroundClick = (event: MouseEvent<HTMLDivElement>) => {
    const target = event.target as Element;
    if (target.closest('button, input, textarea, select, a, [contenteditable="true"]')) return;
    focusRowControl(event.currentTarget, -1);
  };

  const onSortColumn = (pair: SortPair) => {
    setSort(pair);
    void sortTree(nodes, pair, { entityType, entityId })
      .then((sorted) => sorted && onUpdated())
      .catch((error: unknown) => console.error('[tree] sort failed:', error));
  };


  const indicatorOf = (node: TreeGridNode) => {
    const target = drag.target;
    if (!target || target.taskId !== node.id) return null;
    // Below an open parent the task becomes its first child, so no bar at the parent's bottom edge.
    if (target.zone === 'below' && expanded.has(node.id) && node.children.length > 0) return null;
    return target.zone;
  };

  const template = buildGridTemplate(TASK_COLUMNS, config, options);
  const indexOfTask = (id: string | undefined) => (id === undefined ? -1 : rows.findIndex((row) => row.node.id === id));
  const pinned = [0, focusedIndex - 1, Math.max(focusedIndex, 0), focusedIndex + 1, indexOfTask(drag.activeId ?? undefined), indexOfTask(drag.target?.taskId)];
  const rowWindow = useRowWindow(listRef, rows.length, pinned);

  const showHeader = columnConfig !== undefined && !isCompact && rows.length > 0;
  const headerRows = showHeader ? 1 : 0;

  // Rows of cells need a grid to own them; a treegrid keeps the levels and expansion on the rows.
  return (
    <div
      ref={treeRef}
      role="treegrid"
      aria-label="Task tree"
      aria-rowcount={rows.length + headerRows}
      className="task-tree"
      data-grid-container="true"
      data-drop-refused={drag.refused || undefined}
      tabIndex={rows.length === 0 ? 0 : -1}
      style={isCompact ? undefined : ({ '--row-tracks': rowTracks(template) } as CSSProperties)}
      data-block={isCompact || undefined}
      data-row-tracks={isCompact ? undefined : 'true'}
    >
      {showHeader && columnConfig && (
        <ColumnHeaderRow
          columnRegistry={TASK_COLUMNS}
          columnConfig={columnConfig}
          sort={sort}
          onSortColumn={onSortColumn}
          onConfigChanged={onColumnConfigChanged ?? (() => {})}
          onPersistColumnOrder={saveGlobalColumnConfig}
          {...(ariaLabel ? { ariaLabel } : {})}
          {...options}
        />
      )}
      <DndContext sensors={drag.sensors} collisionDetection={zoneCollision} accessibility={DRAG_ACCESSIBILITY} measuring={WINDOWED_MEASURING} {...drag.handlers}>
        <div ref={listRef} role="presentation" className="task-tree-rows" onKeyDown={onKeyDown} onFocus={onFocus}>
          {rowWindow.rows.map(({ index, gapBefore }) => {
            const { node, depth, parent } = rows[index] as (typeof rows)[number];
            const hasChildren = node.children.length > 0;
            const open = expanded.has(node.id);
            const indent = isCompact ? Math.min(depth * 0.75, 3) : Math.min(depth * 1.5, 6);
            const siblings = parent ? parent.children : nodes;
            return (
              <Fragment key={node.id}>
                <RowGap height={gapBefore} />
                <TreeRowShell
                  ref={rowWindow.measure}
                  id={node.id}
                  index={index}
                  dragActive={drag.activeId !== null}
                  indicator={indicatorOf(node)}
                  onClick={onRowBackgroundClick}
                  {...ghostHandlers(node)}
                >
                  <TaskRow
                    task={node}
                    columns={columns}
                    layout={isCompact ? 'flex' : 'subgrid'}
                    focus={{ tabIndex: tabIndexOf(index), focused: index === focusedIndex, rowIndex: index, ariaRowIndex: headerRows + index + 1, onFocus: () => {}, onBlur: () => {} }}
                    showReorder
                    showDismiss={false}
                    archived={archived}
                    selectMode={selectMode}
                    selected={selectedIds.has(node.id)}
                    onToggleSelect={onToggleSelect ?? (() => {})}
                    titlePrefix={<span className="tree-indent" style={{ width: `${indent}rem` }} aria-hidden="true" />}
                    titleSuffix={
                      hasChildren ? (
                        <button type="button" className="tree-chevron" data-tree-chevron="true" aria-label={open ? 'Collapse' : 'Expand'} onClick={() => toggle(node.id)}>
                          <ChevronDownIcon data-open={open || undefined} aria-hidden="true" />
                        </button>
                      ) : null
                    }
                    rowProps={{
                      'aria-level': depth + 1,
                      'aria-setsize': siblings.length,
                      'aria-posinset': siblings.indexOf(node) + 1,
                      'aria-expanded': hasChildren ? open : undefined,
                      'data-depth': depth,
                      'data-has-children': hasChildren || undefined,
                    }}
                    cellContext={{
                      onRefresh: onUpdated,
                      ...(onRowUpdated ? { onRowRefresh: onRowUpdated } : {}),
                      tags: tagsByTask?.get(node.id) ?? NO_TAGS,
                      ...projectCellProps(node.project_id, projectInfo, domainColor),
                      durationStep: 15,
                      selection: selectedIds,
                      onSelectionApplied,
                      blockerCount: blockerCounts ? (blockerCounts.get(node.id) ?? 0) : undefined,
                    }}
                  />
                </TreeRowShell>
              </Fragment>
            );
          })}
          <RowGap height={rowWindow.gapAfter} />
        </div>
        <DragOverlay dropAnimation={null}>
          {drag.activeId !== null ? <div className="tree-drag-overlay">{drag.titleOf(drag.activeId)}</div> : null}
        </DragOverlay>
      </DndContext>
      <GhostConfirm
        open={ghost !== null}
        anchorRef={ghostAnchor}
        projectName={(ghost && projectInfo?.get(ghost.project_id ?? '')?.name) ?? ''}
        onCancel={cancelGhost}
        onConfirm={confirmGhost}
      />
    </div>
  );
}
