/** The grid both management screens draw: toolbar, header row and rows that can be dragged into order. */
import type { ReactNode } from 'react';
import { useIsCoarsePointer, useLayoutMode } from '../../shell/layout/layout-mode';
import type { ColumnConfigPartial } from '../../workspace/columns/column-config';
import { buildGridTemplate, getVisibleColumns } from '../../workspace/columns/column-layout';
import type { ColumnConfig, ColumnDefinition } from '../../workspace/columns/column-registry';
import { ColumnHeaderRow } from '../../workspace/grid/ColumnHeaderRow';
import { GridToolbar } from '../../workspace/grid/GridToolbar';
import { RowDragHandle } from '../../workspace/grid/row-buttons';
import { SortableFlatList } from '../../workspace/grid/SortableFlatList';
import type { SortPair } from '../../workspace/grid/task-sort';

export interface ManagementItem {
  id: string;
  name: string;
}

/** Draws one cell of a row; `compact` asks for the narrow form of the toggles. */
export type RenderCell<T> = (item: T, columnId: string, index: number, compact: boolean) => ReactNode;

export interface ManagementGridProps<T extends ManagementItem> {
  /** The screen's title: it names the toolbar and the header row. */
  title: string;
  gridLabel: string;
  registry: readonly ColumnDefinition[];
  config: ColumnConfig;
  onConfigChanged: (config: ColumnConfig) => void;
  onPersist: (partial: ColumnConfigPartial) => Promise<void>;
  leading?: ReactNode;
  trailing?: ReactNode;
  /** Shown under the toolbar, such as a create error. */
  notice?: ReactNode;
  /** Shown in place of the rows: a load error or the empty state. */
  replacement?: ReactNode;
  items: readonly T[];
  sort: SortPair;
  onSortColumn: (sort: SortPair) => void;
  onReorder: (movedId: string, beforeId: string | null, afterId: string | null) => void;
  renderCell: RenderCell<T>;
}

const OPTIONS = { showReorder: true } as const;
const TRAILING = ['eye', 'trash'];
const COMPACT_HIDDEN = new Set(['ordinal', 'name']);

export function ManagementGrid<T extends ManagementItem>(props: ManagementGridProps<T>) {
  const { title, gridLabel, registry, config, items, renderCell } = props;
  const isCompact = useLayoutMode() === 'compact';
  const isCoarse = useIsCoarsePointer();
  const options = { ...OPTIONS, isCompact, isCoarse };
  const columns = getVisibleColumns(registry, config, options);
  const showRows = props.replacement === undefined && items.length > 0;

  const cell = (item: T, index: number) => (id: string) => (
    <div key={id} role="gridcell" className="task-row-cell management-cell" data-column={id}>
      {renderCell(item, id, index, isCompact)}
    </div>
  );

  return (
    <div className="task-grid management-grid" data-screen-grid={gridLabel}>
      <GridToolbar
        ariaLabel={title}
        columnRegistry={registry}
        columnConfig={config}
        onColumnConfigChanged={props.onConfigChanged}
        onColumnPersist={props.onPersist}
        leading={props.leading}
        trailing={props.trailing}
        showReorder
      />
      {props.notice}
      {showRows ? (
        <div
          role="grid"
          aria-label={gridLabel}
          data-grid-container="true"
          className="task-grid-container"
          data-block={isCompact || undefined}
          style={isCompact ? undefined : { gridTemplateColumns: buildGridTemplate(registry, config, options) }}
        >
          {!isCompact && (
            <ColumnHeaderRow
              columnRegistry={registry}
              columnConfig={config}
              sort={props.sort}
              onSortColumn={props.onSortColumn}
              onConfigChanged={props.onConfigChanged}
              onPersistColumnOrder={props.onPersist}
              ariaLabel={title}
              {...options}
            />
          )}
          <SortableFlatList
            items={items}
            getItemId={(item) => item.id}
            getItemLabel={(item) => item.name}
            onReorder={props.onReorder}
            ariaLabel={`${gridLabel} rows`}
            renderRow={(item, focus) => {
              const row = { role: 'row', 'aria-label': item.name, className: 'task-row management-row', 'data-focused': focus.focused || undefined, onFocus: focus.onFocus };
              return isCompact ? (
                <div {...row} data-layout="flex">
                  <div className="task-row-primary">
                    <RowDragHandle />
                    {cell(item, focus.rowIndex)('name')}
                    <span className="management-row-end">
                      {[...columns.filter((id) => !COMPACT_HIDDEN.has(id)), ...TRAILING].map(cell(item, focus.rowIndex))}
                    </span>
                  </div>
                </div>
              ) : (
                <div {...row} data-layout="subgrid">
                  <div role="gridcell" className="task-row-cell" data-column="drag">
                    <RowDragHandle />
                  </div>
                  {[...columns, ...TRAILING].map(cell(item, focus.rowIndex))}
                </div>
              );
            }}
          />
        </div>
      ) : (
        props.replacement
      )}
    </div>
  );
}
