import { useCallback, useState } from 'react';

/** Reads a "true"/"false" flag from local storage; anything else, or a storage failure, gives the default. */
export function readStoredFlag(key: string, fallback: boolean): boolean {
  try {
    const stored = window.localStorage.getItem(key);
    if (stored === 'true') return true;
    if (stored === 'false') return false;
  } catch {
    // Storage may be unavailable; the default stands.
  }
  return fallback;
}

export function writeStoredFlag(key: string, value: boolean): void {
  try {
    window.localStorage.setItem(key, value ? 'true' : 'false');
  } catch {
    // A lost write only forgets the choice for the next start.
  }
}

/** A flag read once when the component mounts and written back on every change. */
export function useStoredFlag(key: string, fallback: boolean): [boolean, (value: boolean) => void] {
  const [value, setValue] = useState(() => readStoredFlag(key, fallback));
  const set = useCallback(
    (next: boolean) => {
      setValue(next);
      writeStoredFlag(key, next);
    },
    [key],
  );
  return [value, set];
}
