import { useEffect, useState } from 'react';
import { afterPaint } from '../grid/after-paint';

/**
 * True once the frame that shows what `key` names has been painted and the next one started, so
 * what it guards (a heavy section of a page) begins after the page's main content is on screen.
 * A new key starts over; null holds it back.
 */
export function useShownAfterPaint(key: string | null): boolean {
  const [shown, setShown] = useState<string | null>(null);
  useEffect(() => {
    if (key === null || shown === key) return;
    let live = true;
    afterPaint(() => requestAnimationFrame(() => live && setShown(key)));
    return () => {
      live = false;
    };
  }, [key, shown]);
  return key !== null && shown === key;
}
