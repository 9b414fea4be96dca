/** The filter screen's writes over many views: order, and the sidebar and daily-planning defaults. */
import { batch, executeEach, type MutateResult, type Operation } from '../../data';
import { placeBetween } from '../../domain/order-keys';
import type { SavedView } from '../../domain/saved-views';

function viewBatch(label: string, entityId: string, forwardOps: Operation[], reverseOps: Operation[]): Promise<MutateResult<void>> {
  return batch({
    label,
    entityType: 'saved-view',
    entityId,
    toastClass: 'edit',
    async perform(db) {
      await executeEach(db, forwardOps);
      return { result: undefined, reverseOps, forwardOps };
    },
  });
}

/**
 * Moves a view between two others of the screen's order. Neighbours without room between their
 * keys give the whole list fresh keys, in the same one entry.
 */
export function moveSavedViewBetween(
  views: readonly SavedView[],
  movedId: string,
  beforeId: string | null,
  afterId: string | null,
): Promise<MutateResult<void>> {
  const writes = placeBetween(views, movedId, beforeId, afterId);
  const was = new Map(views.map((view) => [view.id, view.position]));
  const write = (id: string, position: string | null | undefined): Operation => ({ operationId: 'saved_views.update_saved_views_3', params: [position ?? '', id] });
  return viewBatch(
    'Reorder filter',
    movedId,
    writes.map((w) => write(w.id, w.position)),
    writes.map((w) => write(w.id, was.get(w.id))),
  );
}

/** Null when every view already has the wanted flag. */
export function setAllViewsInSidebar(views: readonly SavedView[], on: boolean): Promise<MutateResult<void>> | null {
  const flag = on ? 1 : 0;
  const changing = views.filter((view) => (view.show_in_sidebar ?? 1) !== flag);
  if (changing.length === 0) return null;
  return viewBatch(
    on ? 'Show all in sidebar' : 'Hide all from sidebar',
    'all',
    changing.map((view) => ({ operationId: 'saved_views.update_saved_views_4', params: [flag, view.id] })),
    changing.map((view) => ({ operationId: 'saved_views.update_saved_views_4', params: [view.show_in_sidebar ?? 1, view.id] })),
  );
}

/** Hiding also clears each view's planning selection; undo puts both back. Null when nothing changes. */
export function setAllViewsInDailyPlanning(views: readonly SavedView[], on: boolean): Promise<MutateResult<void>> | null {
  const flag = on ? 1 : 0;
  const changing = views.filter((view) => (view.available_in_daily_planning ?? 0) !== flag);
  if (changing.length === 0) return null;
  const forward: Operation[] = [];
  const reverse: Operation[] = [];
  for (const view of changing) {
    forward.push({ operationId: 'filter_management.update_saved_views', params: [flag, view.id] });
    reverse.push({ operationId: 'filter_management.update_saved_views', params: [view.available_in_daily_planning, view.id] });
    if (!on) {
      forward.push({ operationId: 'filter_management.update_saved_views_2', params: [view.id] });
      reverse.push({ operationId: 'saved_views.update_saved_views_10', params: [view.daily_planning_selected, view.id] });
    }
  }
  return viewBatch(on ? 'Show all in daily planning' : 'Hide all from daily planning', 'all', forward, reverse);
}
