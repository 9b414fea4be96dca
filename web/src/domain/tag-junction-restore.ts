/**
 * Exact copies of link rows (task_tags, project_tags) taken before a change, so that undo puts back
 * the very rows that were there, creation time included.
 */
import { query, type Operation, type Row } from '../data';

export const JUNCTION_ENTITY_COLUMNS = { task_tags: 'task_id', project_tags: 'project_id' } as const;

export type JunctionTable = keyof typeof JUNCTION_ENTITY_COLUMNS;

const CAPTURED = Symbol('kestrow.captured-by-tag-junction-restore');

export type CapturedJunctionRow = Row & { readonly [CAPTURED]?: true };

function mark(row: Row): CapturedJunctionRow {
  Object.defineProperty(row, CAPTURED, { value: true, enumerable: false });
  return row;
}

/** The table's rows with the tag, by entity id; only for `entityIds` when given. */
export async function captureJunctionRows(
  table: JunctionTable,
  tagId: string,
  entityIds?: readonly string[],
): Promise<Map<string, CapturedJunctionRow>> {
  const entityColumn = JUNCTION_ENTITY_COLUMNS[table];
  const captured = new Map<string, CapturedJunctionRow>();
  if (entityIds === undefined) {
    const rows = await query('tag_junction_restore.select_by_table_tag', [tagId], { table });
    for (const row of rows) captured.set(String(row[entityColumn]), mark(row));
    return captured;
  }
  if (entityIds.length === 0) return captured;
  const rows = await query('tag_junction_restore.select_by_table_tag_and_entity_ids', [tagId, ...entityIds], {
    table,
    entity_column: entityColumn,
  });
  const byId = new Map(rows.map((row) => [String(row[entityColumn]), row]));
  for (const id of entityIds) {
    const row = byId.get(id);
    if (row) captured.set(id, mark(row));
  }
  return captured;
}

export function buildJunctionRowRecreateOp(table: JunctionTable, row: CapturedJunctionRow): Operation {
  if (row[CAPTURED] !== true) {
    throw new Error(
      'buildJunctionRowRecreateOp: this row was not produced by captureJunctionRows, so its provenance cannot be established and the column list it would emit cannot be trusted to be the whole row. A restore that is silently SHORT (missing created_at, or built from a live re-derived row instead of a captured one) is the failure this guard exists to stop (§TAG-JUNCTION-RESTORE-01); pass a captured row.',
    );
  }
  const columns = Object.keys(row);
  return {
    operationId: 'tag_junction_restore.insert_into_table',
    params: columns.map((column) => row[column] as string | number | null),
    identifiers: { table, columns: columns.join(',') },
  };
}
