/** The background pass that puts due routine items on today's list, held while the user plans. */
import { useEffect, useRef } from 'react';
import { runDailyPlacementPass } from '../../domain/daily-placement';
import { useNavigationStore } from '../../shell/navigation/navigation-store';
import { announce } from '../../shell/notices/announce';
import { triggerRefresh } from '../../shell/notices/refresh-store';
import { subscribeAppFocus } from '../../shell/app-focus';
import { useDailyPlanningStore } from './planning-store';

export const PLACEMENT_POLL_MS = 60000;

export interface BusyFlag {
  current: boolean;
}

export async function runPlacementPollTick(busy: BusyFlag): Promise<void> {
  const { sessionActive, open } = useDailyPlanningStore.getState();
  if (sessionActive || open || busy.current) return;
  busy.current = true;
  try {
    const { wroteAnything, placed } = await runDailyPlacementPass();
    if (useNavigationStore.getState().currentView === 'daily') for (const title of placed) announce(`${title} added to today`);
    if (wroteAnything) triggerRefresh();
  } catch {
    // The next tick tries again.
  } finally {
    busy.current = false;
  }
}

export function useDailyPlacementPoll(): void {
  const busy = useRef<BusyFlag>({ current: false });
  useEffect(() => {
    const tick = () => void runPlacementPollTick(busy.current);
    tick();
    const timer = setInterval(tick, PLACEMENT_POLL_MS);
    const stopFocus = subscribeAppFocus(tick);
    return () => {
      clearInterval(timer);
      stopFocus();
    };
  }, []);
}
