import { useEffect, useLayoutEffect, useMemo, useRef, useState, type FocusEvent, type KeyboardEvent } from 'react';
import type { ProjectInfo } from '../../domain/projects';
import type { Tag } from '../../domain/tags';
import { reparentTask } from '../../domain/task-tree';
import { useUndoStore } from '../../domain/undo-store';
import { ChevronDownIcon } from '../../shell/kit/icons';
import { useIsCoarsePointer, useLayoutMode } from '../../shell/layout/layout-mode';
import { announce } from '../../shell/notices/announce';
import { showErrorToast } from '../../shell/notices/toast-store';
import { saveGlobalColumnConfig } from '../columns/column-config';
import { buildGridTemplate, getVisibleColumns } from '../columns/column-layout';
import { TASK_COLUMNS, type ColumnConfig } from '../columns/column-registry';
import { ColumnHeaderRow } from '../grid/ColumnHeaderRow';
import { controlIndexOf, focusNearestHeaderCell, focusRowControl, rowTabStops, shiftTabFromRow } from '../grid/row-focus';
import type { SortPair } from '../grid/task-sort';
import { TaskRow } from '../grid/TaskRow';
import type { GridTask } from '../grid/grid-task';
import { projectCellProps } from '../grid/TaskGrid';
import { allParentIds, containsNode, indentMove, nextExpansion, outdentMove, visibleRows, type IndentMove } from './tree-model';
import { sortTree } from './tree-sort';

export const CIRCULAR_MOVE_MESSAGE = 'Cannot move task — this would create a circular reference.';

export type TreeGridNode = GridTask & { children: TreeGridNode[]; depth?: number };

export interface TaskTreeGridProps {
  nodes: readonly TreeGridNode[];
  onUpdated: () => void;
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
}

const NO_TAGS: readonly Tag[] = [];
const NO_IDS: ReadonlySet<string> = new Set();
const NO_SORT: SortPair = { primary: null, secondary: null };

function isTextField(element: Element): boolean {
  return element instanceof HTMLInputElement || element instanceof HTMLTextAreaElement || (element as HTMLElement).isContentEditable;
}

async function runMove(move: IndentMove, title: string): Promise<boolean> {
  try {
    const { undoEntry } = await reparentTask(move.taskId, move.kind === 'under' ? move.parentId : null);
    if (undoEntry) useUndoStore.getState().push(undoEntry);
  } catch {
    showErrorToast(CIRCULAR_MOVE_MESSAGE);
    return false;
  }
  announce(move.kind === 'under' ? `${title} moved under ${move.parentTitle}` : `${title} moved to top level`);
  return true;
}

export function TaskTreeGrid({
  nodes,
  onUpdated,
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
}: TaskTreeGridProps) {
  const [expanded, setExpanded] = useState<Set<string>>(() => allParentIds(nodes));
  const parentsSeen = useRef<Set<string>>(allParentIds(nodes));
  const [focusedIndex, setFocusedIndex] = useState(-1);
  const controlIndex = useRef(0);
  const listRef = useRef<HTMLDivElement | null>(null);
  const [sort, setSort] = useState<SortPair>(NO_SORT);
  const isCompact = useLayoutMode() === 'compact';
  const isCoarse = useIsCoarsePointer();

  useEffect(() => {
    setExpanded((current) => nextExpansion(current, parentsSeen.current, nodes));
    parentsSeen.current = allParentIds(nodes);
  }, [nodes]);

  const rows = useMemo(() => visibleRows(nodes, expanded), [nodes, expanded]);
  const config = columnConfig ?? { column_order: [], hidden_columns: [] };
  const options = { viewMode: 'tree' as const, isRoutine, archived, isCompact, showReorder: false, selectMode, isCoarse };
  const columns = getVisibleColumns(TASK_COLUMNS, config, options);

  const rowElement = (index: number) => listRef.current?.querySelector(`:scope > [data-row-index="${index}"]`) ?? null;
  const tabIndexOf = (index: number): 0 | -1 => (index === Math.max(focusedIndex, 0) ? 0 : -1);

  useLayoutEffect(() => {
    for (const row of listRef.current?.querySelectorAll(':scope > [data-row-index]') ?? []) {
      const index = Number(row.getAttribute('data-row-index'));
      for (const control of rowTabStops(row)) control.tabIndex = tabIndexOf(index);
    }
  });

  const focusRow = (index: number) => {
    const clamped = Math.max(0, Math.min(index, rows.length - 1));
    const row = rowElement(clamped);
    if (row) focusRowControl(row, controlIndex.current);
    setFocusedIndex(clamped);
  };

  const toggle = (id: string) => {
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
        requestAnimationFrame(() => focusRow(parentRow));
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
    if (event.defaultPrevented) return;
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

  const onSortColumn = (pair: SortPair) => {
    setSort(pair);
    void sortTree(nodes, pair, { entityType, entityId })
      .then((sorted) => sorted && onUpdated())
      .catch((error: unknown) => console.error('[tree] sort failed:', error));
  };

  const template = buildGridTemplate(TASK_COLUMNS, config, options);
  return (
    <div
      role="tree"
      aria-label="Task tree"
      className="task-tree"
      data-grid-container="true"
      tabIndex={rows.length === 0 ? 0 : undefined}
      style={isCompact ? undefined : { gridTemplateColumns: template }}
      data-block={isCompact || undefined}
    >
      {columnConfig && !isCompact && rows.length > 0 && (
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
      <div ref={listRef} role="presentation" className="task-tree-rows" onKeyDown={onKeyDown} onFocus={onFocus}>
        {rows.map(({ node, depth }, index) => {
          const hasChildren = node.children.length > 0;
          const open = expanded.has(node.id);
          const indent = isCompact ? Math.min(depth * 0.75, 3) : Math.min(depth * 1.5, 6);
          return (
            <div key={node.id} className="sortable-row" data-row-index={index}>
              <TaskRow
                task={node}
                columns={columns}
                layout={isCompact ? 'flex' : 'subgrid'}
                focus={{ tabIndex: tabIndexOf(index), focused: index === focusedIndex, rowIndex: index, onFocus: () => {}, onBlur: () => {} }}
                showReorder={false}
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
                  role: 'treeitem',
                  'aria-level': depth + 1,
                  'aria-expanded': hasChildren ? open : undefined,
                  'data-depth': depth,
                  'data-has-children': hasChildren || undefined,
                }}
                cellContext={{
                  onRefresh: onUpdated,
                  tags: tagsByTask?.get(node.id) ?? NO_TAGS,
                  ...projectCellProps(node.project_id, projectInfo, domainColor),
                  durationStep: 15,
                  selection: selectedIds,
                }}
              />
            </div>
          );
        })}
      </div>
    </div>
  );
}

