import { useEffect, useRef } from 'react';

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
