/** The layout both management grids share, as each screen shows it and as it is stored. */
import { TAG_MANAGEMENT_COLUMNS, type ColumnConfig, type ColumnDefinition } from '../../workspace/columns/column-registry';
import type { ColumnConfigPartial } from '../../workspace/columns/column-config';

/** The column a screen has no cells for: the tag screen has no daily plan, the filter screen no inheritance. */
export type ScreenColumn = 'daily_plan' | 'inherit';

/** The shared registry without the column this screen lacks, so its picker never offers it. */
export function screenRegistry(without: ScreenColumn, sortable: boolean): ColumnDefinition[] {
  return TAG_MANAGEMENT_COLUMNS.filter((column) => column.id !== without).map((column) => (sortable ? column : { ...column, sortable: false }));
}

export function forScreen(stored: ColumnConfig, without: ScreenColumn): ColumnConfig {
  return {
    column_order: stored.column_order.filter((id) => id !== without),
    hidden_columns: [...stored.hidden_columns.filter((entry) => entry !== without), without],
  };
}

/**
 * What one screen writes back: its own changes, with the other screen's column kept as stored,
 * so hiding a column here never hides or moves a column of the other screen.
 */
export function toStored(partial: ColumnConfigPartial, stored: ColumnConfig, without: ScreenColumn): ColumnConfigPartial {
  const next: ColumnConfigPartial = {};
  if (partial.column_order) {
    const order = partial.column_order.filter((id) => id !== without);
    const at = stored.column_order.indexOf(without);
    if (at >= 0) order.splice(Math.min(at, order.length), 0, without);
    next.column_order = order;
  }
  if (partial.hidden_columns) {
    const own = partial.hidden_columns.filter((entry) => entry !== without && entry !== `shown:${without}`);
    const kept = stored.hidden_columns.filter((entry) => entry === without || entry === `shown:${without}`);
    next.hidden_columns = [...own, ...kept];
  }
  return next;
}
