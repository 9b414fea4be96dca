import type { ReactNode } from 'react';
import { recordAction } from '../../services/action-trail';
import { Button } from '../../shell/kit/Button';
import { OutlineIcon, MenuIcon } from '../../shell/kit/icons';
import { useHoverTooltip } from '../../shell/kit/hover-tooltip';
import { useLayoutMode } from '../../shell/layout/layout-mode';
import type { ColumnConfigPartial } from '../columns/column-config';
import type { ColumnConfig, ColumnDefinition } from '../columns/column-registry';
import { ColumnPicker } from '../columns/ColumnPicker';
import type { ActiveFilter, ReadyFilter } from './grid-filter';

export interface GridToolbarProps {
  ariaLabel: string;
  columnRegistry: readonly ColumnDefinition[];
  columnConfig: ColumnConfig;
  onColumnConfigChanged: (config: ColumnConfig) => void;
  onColumnPersist: (partial: ColumnConfigPartial) => Promise<void>;
  leading?: ReactNode;
  trailing?: ReactNode;
  viewMode?: 'flat' | 'tree';
  onViewModeToggle?: () => void;
  showViewToggle?: boolean;
  showSelect?: boolean;
  onSelectModeChange?: (on: boolean, selection: ReadonlySet<string>) => void;
  selectMode?: boolean;
  selectedIds?: ReadonlySet<string>;
  onSelectAll?: () => void;
  onSelectUnscheduled?: () => void;
  onClearSelected?: () => void;
  showActiveFilter?: boolean;
  activeFilter?: ActiveFilter;
  onActiveFilterChange?: (filter: ActiveFilter) => void;
  showReady?: boolean;
  readyFilter?: ReadyFilter;
  onReadyFilterChange?: (filter: ReadyFilter) => void;
  onClearFilters?: () => void;
  clearFiltersDisabled?: boolean;
  isRoutine?: boolean;
  archived?: boolean;
  showColumnSettings?: boolean;
  showReorder?: boolean;
  /** The grid lays its rows out as in a narrow window. */
  compact?: boolean;
}

const EMPTY: ReadonlySet<string> = new Set();

export function GridToolbar({
  ariaLabel,
  columnRegistry,
  columnConfig,
  onColumnConfigChanged,
  onColumnPersist,
  leading,
  trailing,
  viewMode = 'flat',
  onViewModeToggle,
  showViewToggle = false,
  showSelect = false,
  onSelectModeChange,
  selectMode = false,
  selectedIds = EMPTY,
  onSelectAll,
  onSelectUnscheduled,
  onClearSelected,
  showActiveFilter = false,
  activeFilter = 'active',
  onActiveFilterChange,
  showReady = false,
  readyFilter = 'all',
  onReadyFilterChange,
  onClearFilters,
  clearFiltersDisabled = true,
  isRoutine = false,
  archived = false,
  showColumnSettings = true,
  showReorder,
  compact = false,
}: GridToolbarProps) {
  const isCompact = useLayoutMode() === 'compact' || compact;
  const changeActive = (next: ActiveFilter) => {
    recordAction(next === 'all' ? 'cleared_filter' : 'applied_filter');
    onActiveFilterChange?.(next);
  };
  const changeReady = (next: ReadyFilter) => {
    recordAction(next === 'all' ? 'cleared_filter' : 'applied_filter');
    onReadyFilterChange?.(next);
  };
  const clearFilters = () => {
    recordAction('cleared_filter');
    onClearFilters?.();
  };
  const toggleLabel = viewMode === 'flat' ? 'Switch to tree view' : 'Switch to flat view';
  // The light tooltip mounts nothing until it opens: a mounted one sets its anchor while the grid
  // commits, and that update runs every row's effects before the first frame.
  const toggleTip = useHoverTooltip(toggleLabel);
  return (
    <div role="group" aria-label={`${ariaLabel} controls`} className="grid-toolbar">
      <div className="grid-toolbar-leading">{leading}</div>
      <div className="grid-toolbar-trailing">
        {trailing}
        {showSelect && selectMode && (
          <>
            <Button variant="ghost" size="sm" onClick={onSelectAll}>
              Select all
            </Button>
            <Button variant="ghost" size="sm" onClick={onSelectUnscheduled}>
              Select unscheduled
            </Button>
            <Button variant="ghost" size="sm" onClick={onClearSelected}>
              Clear selected
            </Button>
          </>
        )}
        {showSelect && (
          <Button
            variant={selectMode ? 'secondary' : 'ghost'}
            size="sm"
            aria-pressed={selectMode}
            onClick={() => onSelectModeChange?.(!selectMode, selectMode ? EMPTY : selectedIds)}
          >
            Select
          </Button>
        )}
        {showActiveFilter && (
          <Button variant="ghost" size="sm" onClick={() => changeActive(activeFilter === 'active' ? 'all' : 'active')}>
            {activeFilter === 'active' ? 'Show all' : 'Show active'}
          </Button>
        )}
        {showReady && (
          <Button variant="ghost" size="sm" onClick={() => changeReady(readyFilter === 'ready' ? 'all' : 'ready')}>
            {readyFilter === 'ready' ? 'Show all' : 'Show ready'}
          </Button>
        )}
        {(showActiveFilter || showReady) && (
          <Button variant="ghost" size="sm" disabled={clearFiltersDisabled} onClick={clearFilters}>
            Clear filters
          </Button>
        )}
        {showViewToggle && (
          <>
            <Button
              variant="ghost"
              size="icon-sm"
              aria-label={toggleLabel}
              {...toggleTip.triggerProps}
              onClick={() => {
                toggleTip.close();
                onViewModeToggle?.();
              }}
            >
              {viewMode === 'flat' ? <OutlineIcon /> : <MenuIcon />}
            </Button>
            {toggleTip.tooltip}
          </>
        )}
        {showColumnSettings && (
          <ColumnPicker
            columnRegistry={columnRegistry}
            columnConfig={columnConfig}
            onConfigChanged={onColumnConfigChanged}
            onPersist={onColumnPersist}
            viewMode={viewMode}
            isRoutine={isRoutine}
            archived={archived}
            isCompact={isCompact}
            {...(showReorder === undefined ? {} : { showReorder })}
          />
        )}
      </div>
    </div>
  );
}
