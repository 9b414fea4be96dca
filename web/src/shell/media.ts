import { useSyncExternalStore } from 'react';

export function matchesMedia(query: string): boolean {
  if (typeof window === 'undefined' || typeof window.matchMedia !== 'function') return false;
  return window.matchMedia(query).matches;
}

// One live list per query while anything follows it: the rows of a large grid all follow the
// same few queries, and asking the browser again on every render is what made them slow.
interface Followed {
  matches: boolean;
  listeners: Set<() => void>;
  stop: () => void;
}

const followed = new Map<string, Followed>();
const subscribers = new Map<string, (onChange: () => void) => () => void>();

function follow(query: string): Followed | null {
  const existing = followed.get(query);
  if (existing) return existing;
  if (typeof window === 'undefined' || typeof window.matchMedia !== 'function') return null;
  const list = window.matchMedia(query);
  const entry: Followed = { matches: list.matches, listeners: new Set(), stop: () => {} };
  const onChange = () => {
    entry.matches = list.matches;
    for (const listener of [...entry.listeners]) listener();
  };
  list.addEventListener('change', onChange);
  entry.stop = () => list.removeEventListener('change', onChange);
  followed.set(query, entry);
  return entry;
}

function subscriberOf(query: string): (onChange: () => void) => () => void {
  let subscribe = subscribers.get(query);
  if (!subscribe) {
    subscribe = (onChange) => {
      const entry = follow(query);
      if (!entry) return () => {};
      entry.listeners.add(onChange);
      return () => {
        entry.listeners.delete(onChange);
        if (entry.listeners.size > 0) return;
        entry.stop();
        followed.delete(query);
      };
    };
    subscribers.set(query, subscribe);
  }
  return subscribe;
}

/** Follows a media query live. */
export function useMediaQuery(query: string): boolean {
  return useSyncExternalStore(
    subscriberOf(query),
    () => followed.get(query)?.matches ?? matchesMedia(query),
    () => false,
  );
}
