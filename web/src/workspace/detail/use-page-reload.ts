import { useEffect } from 'react';
import { useRefreshStore } from '../../shell/notices/refresh-store';
import { subscribeUndoReload } from '../rows/landed-rows';

/** Runs a page's load at once, on every bump of the refresh counter and after every undo or redo. */
export function usePageReload(loadData: () => Promise<void>): void {
  const refreshKey = useRefreshStore((s) => s.key);
  useEffect(() => {
    // A failed read keeps what the page shows; the next change or refresh reads again.
    loadData().catch(() => {});
  }, [loadData, refreshKey]);
  // A failed read keeps what the page shows; the next change or refresh reads again.
  useEffect(() => subscribeUndoReload(() => void loadData().catch(() => {})), [loadData]);
}
