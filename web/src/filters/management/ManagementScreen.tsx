/** What both management screens draw: title, toolbar, header row and rows that can be dragged into order. */
import type { ReactNode } from 'react';
import { useIsCoarsePointer, useLayoutMode } from '../../shell/layout/layout-mode';
import { ViewBody, ViewHeader } from '../../shell/layout/ViewHeader';
import { buildGridTemplate, getVisibleColumns } from '../../workspace/columns/column-layout';
import type { ColumnDefinition } from '../../workspace/columns/column-registry';
import { ColumnHeaderRow } from '../../workspace/grid/ColumnHeaderRow';
import { GridToolbar } from '../../workspace/grid/GridToolbar';
import { RowDragHandle } from '../../workspace/grid/row-buttons';
import { SortableFlatList } from '../../workspace/grid/SortableFlatList';
import type { SortPair } from '../../workspace/grid/task-sort';
import type { ScreenColumn } from './screen-columns';
import { useScreenColumns } from './use-screen-columns';

export interface ManagementItem {
  id: string;
  name: string;
}

/** Draws one cell of a row; `compact` asks for the narrow form of the toggles. */
export type RenderCell<T> = (item: T, columnId: string, index: number, compact: boolean) => ReactNode;

export interface ManagementScreenProps<T extends ManagementItem> {
  /** The screen's title: it names the page, the toolbar and the header row. */
  title: string;
  screenId: string;
  gridLabel: string;
  /** The shared column this screen has no cells for. */
  without: ScreenColumn;
  registry: readonly ColumnDefinition[];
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

export const NO_SORT: SortPair = { primary: null, secondary: null };

export function ManagementScreen<T extends ManagementItem>(props: ManagementScreenProps<T>) {
  return (
    <section className="view-page" aria-label={props.title} data-screen={props.screenId}>
      <ViewHeader title={props.title} />
      <ViewBody>
        <ManagementGrid {...props} />
      </ViewBody>
    </section>
  );
}

function ManagementGrid<T extends ManagementItem>(props: ManagementScreenProps<T>) {
  const { title, gridLabel, registry, items, renderCell } = props;
  const columns = useScreenColumns(props.without);
  const isCompact = useLayoutMode() === 'compact';
  const isCoarse = useIsCoarsePointer();
  const options = { ...OPTIONS, isCompact, isCoarse };
  const config = columns.config;
  if (!config) return null;
  const visible = getVisibleColumns(registry, config, options);
  const showRows = props.replacement === undefined && items.length > 0;

  const cell = (item: T, index: number) => (id: string) => (
    <div key={id} role="gridcell" className="task-row-cell management-cell" data-column={id}>
      {renderCell(item, id, index, isCompact)}
    </div>
  );

  return (
    <div className="task-grid">
      <GridToolbar
        ariaLabel={title}
        columnRegistry={registry}
        columnConfig={config}
        onColumnConfigChanged={columns.setConfig}
        onColumnPersist={columns.persist}
        leading={props.leading}
        trailing={props.trailing}
        showReorder
      />
      {props.notice}
      {showRows ? (
        <div
          role="grid"
          aria-label={gridLabel}
          aria-rowcount={items.length + (isCompact ? 0 : 1)}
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
              onConfigChanged={columns.setConfig}
              onPersistColumnOrder={columns.persist}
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
            headerRowCount={isCompact ? 0 : 1}
            renderRow={(item, focus) => {
              const row = { role: 'row', 'aria-rowindex': focus.ariaRowIndex, 'aria-label': item.name, className: 'task-row management-row', 'data-focused': focus.focused || undefined, onFocus: focus.onFocus };
              return isCompact ? (
                <div {...row} data-layout="flex">
                  <div className="task-row-primary">
                    {/* A row owns cells only, so its handle sits in one too. */}
                    <div role="gridcell" className="task-row-cell" data-column="drag">
                      <RowDragHandle />
                    </div>
                    {cell(item, focus.rowIndex)('name')}
                    <span className="management-row-end">
                      {[...visible.filter((id) => !COMPACT_HIDDEN.has(id)), ...TRAILING].map(cell(item, focus.rowIndex))}
                    </span>
                  </div>
                </div>
              ) : (
                <div {...row} data-layout="subgrid">
                  <div role="gridcell" className="task-row-cell" data-column="drag">
                    <RowDragHandle />
                  </div>
                  {[...visible, ...TRAILING].map(cell(item, focus.rowIndex))}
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
