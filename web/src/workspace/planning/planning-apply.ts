/** The two Apply buttons of the planning sheet. */
import { getDatabase } from '../../data';
import { applyDailyPlan, computeStretchCutoff, recomputeBelowFold } from '../../domain/daily-planning';
import { getTasksForDailyView } from '../../domain/task-reads';
import { undoStore } from '../../domain/undo-store';
import { preferencesStore } from '../../services/preferences-store';
import { announce } from '../../shell/notices/announce';
import { triggerRefresh } from '../../shell/notices/refresh-store';
import { useSeeMoreStore } from '../daily/see-more-store';
import { useDailyPlanningStore } from './planning-store';

function finish(): void {
  useSeeMoreStore.getState().setSeeMoreExpanded(false);
  triggerRefresh();
  announce('Applied');
  useDailyPlanningStore.getState().closeSheet();
}

/** Writes the plan; over capacity the sheet moves on to sorting, else it closes. */
export async function applyPickedPlan(): Promise<void> {
  const { selections, filterSelections } = useDailyPlanningStore.getState();
  const { undoEntry } = await applyDailyPlan(
    [...selections.values()],
    [...filterSelections.entries()].map(([filterId, selected]) => ({ filterId, selected })),
  );
  undoStore.push(undoEntry, { suppressToast: true });
  const today = await getTasksForDailyView();
  const preferences = preferencesStore.getState().preferences;
  const cutoff = preferences
    ? computeStretchCutoff(today, {
        stretch_count_threshold: preferences.stretch_count_threshold,
        stretch_time_threshold: preferences.stretch_time_threshold,
      })
    : today.length;
  if (cutoff < today.length) {
    triggerRefresh();
    useDailyPlanningStore.getState().setPhase('sort-overlay');
    return;
  }
  finish();
}

export async function applySortedPlan(): Promise<void> {
  await recomputeBelowFold(getDatabase());
  finish();
}
