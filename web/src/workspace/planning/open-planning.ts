import { useDailyPlanningStore } from './planning-store';

/** Every "Plan my day" goes through here. */
export function openPlanningSheet(): void {
  void useDailyPlanningStore.getState().openSheet();
}
