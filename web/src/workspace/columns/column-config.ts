/** Saved column layouts, one per view key. Never undone. */
import { LOCAL_USER_ID, query, systemMutate, uuidv7 } from '../../data';
import { DEFAULT_TAG_MANAGEMENT_COLUMN_CONFIG, DEFAULT_TASK_COLUMN_CONFIG, type ColumnConfig } from './column-registry';

export type ColumnConfigPartial = Partial<ColumnConfig>;

export const GLOBAL_VIEW_KEY = { entityType: 'global', entityId: 'default' } as const;
export const TAG_MANAGEMENT_VIEW_KEY = { entityType: 'tag_management', entityId: 'default' } as const;

function parseIdList(text: unknown): string[] | null {
  if (typeof text !== 'string') return null;
  try {
    const value: unknown = JSON.parse(text);
    return Array.isArray(value) && value.every((item) => typeof item === 'string') ? value : null;
  } catch {
    return null;
  }
}

export async function loadColumnConfig(entityType: string, entityId: string, defaults: ColumnConfig): Promise<ColumnConfig> {
  const [row] = await query<{ column_order: unknown; hidden_columns: unknown }>('column_config.select_view_column_configs', [
    LOCAL_USER_ID,
    entityType,
    entityId,
  ]);
  if (!row) return defaults;
  const columnOrder = parseIdList(row.column_order);
  const hiddenColumns = parseIdList(row.hidden_columns);
  if (!columnOrder || !hiddenColumns) return defaults;
  return { column_order: columnOrder, hidden_columns: hiddenColumns };
}

/** Writes the fields present; a view without a row gets one, its missing fields from `defaults`. */
export async function saveColumnConfig(
  entityType: string,
  entityId: string,
  partial: ColumnConfigPartial,
  defaults: ColumnConfig,
): Promise<void> {
  const hasOrder = partial.column_order !== undefined;
  const hasHidden = partial.hidden_columns !== undefined;
  await systemMutate('column_config.upsert_view_column_configs', [
    uuidv7(),
    LOCAL_USER_ID,
    entityType,
    entityId,
    JSON.stringify(partial.column_order ?? defaults.column_order),
    JSON.stringify(partial.hidden_columns ?? defaults.hidden_columns),
    hasOrder ? 1 : 0,
    hasHidden ? 1 : 0,
    hasOrder || hasHidden ? 1 : 0,
  ]);
}

export const loadGlobalColumnConfig = (): Promise<ColumnConfig> =>
  loadColumnConfig(GLOBAL_VIEW_KEY.entityType, GLOBAL_VIEW_KEY.entityId, DEFAULT_TASK_COLUMN_CONFIG);

export const loadTagManagementColumnConfig = (): Promise<ColumnConfig> =>
  loadColumnConfig(TAG_MANAGEMENT_VIEW_KEY.entityType, TAG_MANAGEMENT_VIEW_KEY.entityId, DEFAULT_TAG_MANAGEMENT_COLUMN_CONFIG);

export const saveGlobalColumnConfig = (partial: ColumnConfigPartial): Promise<void> =>
  saveColumnConfig(GLOBAL_VIEW_KEY.entityType, GLOBAL_VIEW_KEY.entityId, partial, DEFAULT_TASK_COLUMN_CONFIG);

export const saveTagManagementColumnConfig = (partial: ColumnConfigPartial): Promise<void> =>
  saveColumnConfig(
    TAG_MANAGEMENT_VIEW_KEY.entityType,
    TAG_MANAGEMENT_VIEW_KEY.entityId,
    partial,
    DEFAULT_TAG_MANAGEMENT_COLUMN_CONFIG,
  );
