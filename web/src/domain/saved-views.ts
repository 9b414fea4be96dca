/**
 * Saved views: named filters the user keeps, orders and shows in the sidebar and the daily
 * planning, and the notices written into them when a tag or view they refer to is removed.
 */
import { z } from 'zod';
import { captureNow, LOCAL_USER_ID, mutate, query, uuidv7, type Database, type MutateResult, type Operation, type Row } from '../data';
import { savedViewFilterSchema, type FilterDocument, type FilterGroup } from './filters';
import { positionAfterAll } from './positions';
import { applySingleChange } from './single-change';

export interface SavedView extends Row {
  id: string;
  user_id: string;
  name: string;
  filter_json: string;
  position: string;
  show_in_sidebar: number;
  available_in_daily_planning: number;
  daily_planning_selected: number;
  broken_terms: string | null;
  created_at: string;
  updated_at: string;
  deleted_at: string | null;
}

export type BrokenTermKind = 'tag' | 'view';

export interface BrokenTerm {
  kind: BrokenTermKind;
  id: string;
  label: string;
  removedAt: string;
}

const EMPTY_FILTER: FilterDocument = { version: 2, root: { type: 'group', combinator: 'AND', children: [] } };

export function parseFilterJson(text: string): FilterDocument {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    throw new Error('filter_json is not valid JSON');
  }
  if (typeof parsed === 'object' && parsed !== null && (parsed as { version?: unknown }).version === 1) {
    console.warn('[saved-views] v1 filter_json coerced to empty v2 filter (§2.5)');
    return structuredClone(EMPTY_FILTER);
  }
  return savedViewFilterSchema.parse(parsed);
}

export function filterReferencesEntity(root: FilterGroup, kind: BrokenTermKind, id: string): boolean {
  return root.children.some((child) => {
    if (child.type === 'group') return filterReferencesEntity(child, kind, id);
    const pill = child.pill;
    if (kind === 'tag') return pill.kind === 'tag' && pill.tagId === id;
    return pill.kind === 'view' && pill.viewId === id;
  });
}

export function parseBrokenTerms(text: string | null): BrokenTerm[] {
  if (text === null) return [];
  try {
    const parsed: unknown = JSON.parse(text);
    return Array.isArray(parsed) ? (parsed as BrokenTerm[]) : [];
  } catch {
    return [];
  }
}

export function getSavedViews(): Promise<SavedView[]> {
  return query<SavedView>('saved_views.select_saved_views_2', [LOCAL_USER_ID]);
}

export async function getSavedView(id: string): Promise<SavedView | null> {
  const [view] = await query<SavedView>('saved_views.select_saved_views_3', [id, LOCAL_USER_ID]);
  return view ?? null;
}

export async function findViewsReferencing(kind: BrokenTermKind, id: string): Promise<SavedView[]> {
  const views = await query<SavedView>('saved_views.select_saved_views_4', [LOCAL_USER_ID]);
  return views.filter((view) => {
    try {
      return filterReferencesEntity(parseFilterJson(view.filter_json).root, kind, id);
    } catch {
      return false;
    }
  });
}

/** Appends the term to each view's notices; returns the operations that undo and redo that. */
export async function recordBrokenTerms(
  db: Database,
  views: readonly SavedView[],
  term: Omit<BrokenTerm, 'removedAt'> & { removedAt?: string },
): Promise<{ reverseOps: Operation[]; forwardOps: Operation[] }> {
  const record: BrokenTerm = { ...term, removedAt: term.removedAt ?? new Date().toISOString() };
  const reverseOps: Operation[] = [];
  const forwardOps: Operation[] = [];
  for (const view of views) {
    const next = JSON.stringify([...parseBrokenTerms(view.broken_terms), record]);
    await db.execute('saved_views.update_saved_views_6', [next, view.id]);
    reverseOps.push({ operationId: 'saved_views.update_saved_views_6', params: [view.broken_terms, view.id] });
    forwardOps.push({ operationId: 'saved_views.update_saved_views_6', params: [next, view.id] });
  }
  return { reverseOps, forwardOps };
}

async function requireView(id: string): Promise<SavedView> {
  const view = await getSavedView(id);
  if (!view) throw new Error('Saved view not found');
  return view;
}

export async function createSavedView(input: { name: string; filter_json: string }): Promise<MutateResult<SavedView>> {
  parseFilterJson(input.filter_json);
  const name = input.name.trim();
  const id = uuidv7();
  const views = await getSavedViews();
  const position = positionAfterAll(views.map((v) => v.position));
  return mutate({
    schema: z.object({ name: z.string().min(1), filter_json: z.string() }),
    data: { name, filter_json: input.filter_json },
    label: `Created view "${name}"`,
    entityType: 'saved_view',
    entityId: id,
    toastClass: 'add',
    async perform(checked, db) {
      await db.execute('saved_views.insert_into_saved_views', [id, LOCAL_USER_ID, checked.name, checked.filter_json, position]);
      const [row] = await db.select<SavedView>('saved_views.select_saved_views', [id]);
      return {
        result: row as SavedView,
        reverseOps: [{ operationId: 'saved_views.update_saved_views_11', params: [id] }],
        forwardOps: [{ operationId: 'saved_views.update_saved_views_12', params: [id] }],
      };
    },
  });
}

export async function renameSavedView(id: string, name: string): Promise<MutateResult<SavedView>> {
  const trimmed = name.trim();
  if (trimmed === '') throw new Error('Saved view name cannot be empty');
  const view = await requireView(id);
  return mutate({
    schema: z.object({ id: z.string(), name: z.string().min(1) }),
    data: { id, name: trimmed },
    label: `Renamed view to "${trimmed}"`,
    entityType: 'saved_view',
    entityId: id,
    toastClass: 'edit',
    async perform(checked, db) {
      await db.execute('saved_views.update_saved_views', [checked.name, id]);
      const [row] = await db.select<SavedView>('saved_views.select_saved_views', [id]);
      return {
        result: row as SavedView,
        reverseOps: [{ operationId: 'saved_views.update_saved_views', params: [view.name, id] }],
        forwardOps: [{ operationId: 'saved_views.update_saved_views', params: [checked.name, id] }],
      };
    },
  });
}

export async function updateSavedViewFilter(id: string, filterJson: string): Promise<MutateResult<void>> {
  parseFilterJson(filterJson);
  const view = await requireView(id);
  return applySingleChange({
    schema: z.object({ id: z.string(), filter_json: z.string() }),
    data: { id, filter_json: filterJson },
    label: `Updated view "${view.name}"`,
    entityType: 'saved_view',
    entityId: view.id,
    forward: { operationId: 'saved_views.update_saved_views_2', params: [filterJson, id] },
    reverse: { operationId: 'saved_views.update_saved_views_2', params: [view.filter_json, id] },
  });
}

export async function setSavedViewShowInSidebar(id: string, show: 0 | 1 | boolean): Promise<MutateResult<void>> {
  const view = await requireView(id);
  const next = show === true || show === 1 ? 1 : 0;
  return applySingleChange({
    schema: z.object({ id: z.string(), show_in_sidebar: z.number() }),
    data: { id, show_in_sidebar: next },
    label: `View ${next ? 'shown' : 'hidden'} in sidebar`,
    entityType: 'saved_view',
    entityId: view.id,
    forward: { operationId: 'saved_views.update_saved_views_4', params: [next, id] },
    reverse: { operationId: 'saved_views.update_saved_views_4', params: [view.show_in_sidebar ?? 1, id] },
  });
}

export async function setSavedViewPosition(id: string, position: string): Promise<MutateResult<void>> {
  const view = await requireView(id);
  return applySingleChange({
    schema: z.object({ id: z.string(), position: z.string() }),
    data: { id, position },
    label: 'Reordered filter',
    entityType: 'saved_view',
    entityId: view.id,
    forward: { operationId: 'saved_views.update_saved_views_3', params: [position, id] },
    reverse: { operationId: 'saved_views.update_saved_views_3', params: [view.position, id] },
  });
}

export async function deleteSavedView(id: string): Promise<MutateResult<void>> {
  const view = await requireView(id);
  const referencing = await findViewsReferencing('view', id);
  return mutate({
    schema: z.object({ id: z.string() }),
    data: { id },
    label: 'Removed saved view',
    entityType: 'saved_view',
    entityId: id,
    toastClass: 'remove',
    async perform(_input, db) {
      const now = await captureNow(db);
      await db.execute('saved_views.update_saved_views_5', [now, id]);
      const notices = await recordBrokenTerms(db, referencing, { kind: 'view', id, label: view.name });
      return {
        result: undefined,
        reverseOps: [{ operationId: 'saved_views.update_saved_views_12', params: [id] }, ...notices.reverseOps],
        forwardOps: [{ operationId: 'saved_views.update_saved_views_5', params: [now, id] }, ...notices.forwardOps],
      };
    },
  });
}

export async function clearBrokenTerms(viewId: string): Promise<MutateResult<void>> {
  const view = await requireView(viewId);
  return applySingleChange({
    schema: z.object({ viewId: z.string() }),
    data: { viewId },
    label: 'Cleared broken-dependency notice',
    entityType: 'saved_view',
    entityId: view.id,
    forward: { operationId: 'saved_views.update_saved_views_7', params: [viewId] },
    reverse: { operationId: 'saved_views.update_saved_views_6', params: [view.broken_terms, viewId] },
  });
}

export async function setSavedViewDailyPlanning(id: string, available: boolean): Promise<MutateResult<void>> {
  const view = await requireView(id);
  const forward: Operation = available
    ? { operationId: 'saved_views.update_saved_views_8', params: [id] }
    : { operationId: 'saved_views.update_saved_views_9', params: [id] };
  return applySingleChange({
    schema: z.object({ id: z.string(), available: z.boolean() }),
    data: { id, available },
    label: `Daily-planning ${available ? 'enabled' : 'disabled'} for view`,
    entityType: 'saved_view',
    entityId: view.id,
    forward,
    reverse: {
      operationId: 'saved_views.update_saved_views_13',
      params: [view.available_in_daily_planning, view.daily_planning_selected, id],
    },
  });
}
