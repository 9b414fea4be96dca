/** Work that reruns when the user comes back to the window: the focus subscription and the daily archive. */
import { useEffect, useRef } from 'react';
import { runAutoArchive } from '../domain/archive';

/** Calls back whenever the document becomes visible and whenever the window gains focus. */
export function subscribeAppFocus(callback: () => void): () => void {
  const onVisibility = () => {
    if (document.visibilityState === 'visible') callback();
  };
  document.addEventListener('visibilitychange', onVisibility);
  window.addEventListener('focus', callback);
  return () => {
    document.removeEventListener('visibilitychange', onVisibility);
    window.removeEventListener('focus', callback);
  };
}

export function useOnAppFocus(callback: () => void): void {
  const latest = useRef(callback);
  useEffect(() => {
    latest.current = callback;
  }, [callback]);
  useEffect(() => subscribeAppFocus(() => latest.current()), []);
}

/** Runs the archive once at mount and at every return; the run itself keeps to once a day. */
export function useAutoArchive(): void {
  useEffect(() => {
    const run = () => {
      void runAutoArchive().catch(() => {});
    };
    run();
    return subscribeAppFocus(run);
  }, []);
}
