import { useEffect, useRef, useState } from 'react';

export const BUSY_SHOW_AFTER_MS = 200;
export const BUSY_MIN_SHOWN_MS = 500;

/**
 * A busy indicator that appears only once work has run for 200 ms and, once shown, stays for at
 * least 500 ms, so a quick task shows nothing and a slow one does not flicker.
 */
export function useDelayedBusy(busy: boolean): boolean {
  const [shown, setShown] = useState(false);
  const shownAt = useRef<number | null>(null);
  useEffect(() => {
    if (busy) {
      const timer = setTimeout(() => {
        shownAt.current = Date.now();
        setShown(true);
      }, BUSY_SHOW_AFTER_MS);
      return () => clearTimeout(timer);
    }
    if (shownAt.current === null) return;
    const rest = Math.max(0, BUSY_MIN_SHOWN_MS - (Date.now() - shownAt.current));
    const timer = setTimeout(() => {
      shownAt.current = null;
      setShown(false);
    }, rest);
    return () => clearTimeout(timer);
  }, [busy]);
  return shown;
}
