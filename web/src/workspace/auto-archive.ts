import { useEffect } from 'react';
import { runAutoArchive } from '../domain/archive';
import { subscribeAppFocus } from '../shell/app-focus';

/** Runs the archive once at mount and at every return; the run itself keeps to once a day. */
export function useAutoArchive(): void {
  useEffect(() => {
    const run = () => {
      // Background upkeep: auto-archive tries again at the next focus.
      void runAutoArchive().catch(() => {});
    };
    run();
    return subscribeAppFocus(run);
  }, []);
}
