/** Filters evaluated against the stored tasks. */
import { LOCAL_USER_ID, query, type Identifiers, type Row, type SelectOperationName, type SqlParam } from '../../data';
import type { VisibleTask } from '../task-record';
import { parseFilterDocument, type FilterDocument } from './document';
import { evaluateFilter, toFilterTask, type ExistingIds, type FilterSourceRow } from './evaluate';

export type QueryFunction = <T extends Row = Row>(
  operation: SelectOperationName,
  params?: readonly SqlParam[],
  identifiers?: Identifiers,
) => Promise<T[]>;

export interface FilterCatalogue extends Required<ExistingIds> {
  savedViews: ReadonlyMap<string, FilterDocument>;
}

/** A matching task, without the three columns only evaluation needs. */
export type FilterMatchRow = VisibleTask;

type CatalogueFamily = 'filters' | 'planning_filters';

async function idsOf(queryFunction: QueryFunction, operation: SelectOperationName): Promise<Set<string>> {
  const rows = await queryFunction<{ id: string }>(operation, [LOCAL_USER_ID]);
  return new Set(rows.map((row) => row.id));
}

async function catalogueOf(family: CatalogueFamily, queryFunction: QueryFunction): Promise<FilterCatalogue> {
  const existingTagIds = await idsOf(queryFunction, `${family}.select_tags` as const);
  const existingProjectIds = await idsOf(queryFunction, `${family}.select_projects` as const);
  const existingDomainIds = await idsOf(queryFunction, `${family}.select_domains` as const);
  const views = await queryFunction<{ id: string; filter_json: string | null }>(`${family}.select_saved_views`, [LOCAL_USER_ID]);
  const savedViews = new Map<string, FilterDocument>();
  for (const view of views) {
    const document = parseFilterDocument(view.filter_json);
    if (document) savedViews.set(view.id, document);
  }
  return {
    existingTagIds,
    existingProjectIds,
    existingDomainIds,
    existingViewIds: new Set(views.map((view) => view.id)),
    savedViews,
  };
}

/** Live tags, domains and saved views, and the live projects that are not invisible. */
export function loadFilterCatalogue(queryFunction: QueryFunction = query): Promise<FilterCatalogue> {
  return catalogueOf('filters', queryFunction);
}

const EVALUATION_COLUMNS = new Set(['project_domain_id', 'tag_ids_csv', 'has_blocker_flag']);

function withoutEvaluationColumns(row: FilterSourceRow): FilterMatchRow {
  return Object.fromEntries(Object.entries(row).filter(([column]) => !EVALUATION_COLUMNS.has(column))) as unknown as FilterMatchRow;
}

function matchingRows(
  document: FilterDocument,
  rows: readonly FilterSourceRow[],
  catalogue: FilterCatalogue,
): FilterMatchRow[] {
  const matched = new Set(evaluateFilter(document, rows.map(toFilterTask), catalogue));
  return rows.filter((row) => matched.has(row.id)).map(withoutEvaluationColumns);
}

/** The task rows the document matches, in flat order. */
export async function getFilterMatches(document: FilterDocument): Promise<FilterMatchRow[]> {
  const rows = await query<FilterSourceRow>('filters.select_task_tags', [LOCAL_USER_ID]);
  return matchingRows(document, rows, await loadFilterCatalogue());
}

/**
 * The active tasks outside routines that each requested saved view matches; a view whose filter
 * does not parse matches nothing, a deleted one is left out.
 */
export async function getPlanningFilterMatches(
  viewIds: readonly string[],
  queryFunction: QueryFunction = query,
): Promise<{ matchesByFilter: Map<string, FilterMatchRow[]> }> {
  const matchesByFilter = new Map<string, FilterMatchRow[]>();
  if (viewIds.length === 0) return { matchesByFilter };
  const rows = await queryFunction<FilterSourceRow>('planning_filters.select_task_tags', [LOCAL_USER_ID]);
  const catalogue = await catalogueOf('planning_filters', queryFunction);
  const views = await queryFunction<{ id: string; filter_json: string | null }>('planning_filters.select_saved_views_2', [
    LOCAL_USER_ID,
    ...viewIds,
  ]);
  const requested = new Set(viewIds);
  for (const view of views) {
    if (!requested.has(view.id)) continue;
    const document = parseFilterDocument(view.filter_json);
    matchesByFilter.set(view.id, document ? matchingRows(document, rows, catalogue) : []);
  }
  return { matchesByFilter };
}
