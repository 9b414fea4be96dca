import { ownerKey, type NoteOwnerRef } from './note-owner';

/** Web storage of the notes: conflict copies and first-view markers. Storage failures are ignored. */

export const CONFLICT_COPY_PREFIX = 'rich-text-section-draft:';

export function conflictCopyKey(owner: NoteOwnerRef): string {
  return CONFLICT_COPY_PREFIX + ownerKey(owner);
}

/** Keeps the text a stale save could not write, replacing an earlier copy. */
export function writeConflictCopy(owner: NoteOwnerRef, text: string): void {
  try {
    window.localStorage.setItem(conflictCopyKey(owner), text);
  } catch {
    // Nothing more can be done here; the banner still tells the user to copy their text.
  }
}

const seenThisRun = new Set<string>();

function markerKey(prefix: string, owner: NoteOwnerRef): string {
  return `${prefix}:${ownerKey(owner)}`;
}

export function hasSeenFirstView(prefix: string, owner: NoteOwnerRef): boolean {
  const key = markerKey(prefix, owner);
  if (seenThisRun.has(key)) return true;
  try {
    return window.sessionStorage.getItem(key) === '1';
  } catch {
    return false;
  }
}

export function markFirstView(prefix: string, owner: NoteOwnerRef): void {
  const key = markerKey(prefix, owner);
  seenThisRun.add(key);
  try {
    window.sessionStorage.setItem(key, '1');
  } catch {
    // The in-memory marker still holds for this run.
  }
}

/** For tests: forget the markers of this run. */
export function resetFirstViewMarkers(): void {
  seenThisRun.clear();
}
