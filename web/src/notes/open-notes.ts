import { ownerKey, type NoteOwnerRef } from './note-owner';
import type { NoteSaver } from './note-saver';

/**
 * Every note the page holds: the savers by owner (kept until their last save settles, even after
 * their section has gone) and the editors whose typing has not been reported yet.
 */
interface HeldSaver {
  saver: NoteSaver;
  holders: number;
  stopWatching: (() => void) | null;
}

export interface OpenEditor {
  flush(): void;
  isPending(): boolean;
}

const savers = new Map<string, HeldSaver>();
const editors = new Set<OpenEditor>();

/** The saver of an owner: the one still finishing an earlier save, or a new one. */
export function acquireNoteSaver(ref: NoteOwnerRef, create: () => NoteSaver): NoteSaver {
  const key = ownerKey(ref);
  const held = savers.get(key);
  if (held) {
    held.holders += 1;
    held.stopWatching?.();
    held.stopWatching = null;
    return held.saver;
  }
  const saver = create();
  savers.set(key, { saver, holders: 1, stopWatching: null });
  return saver;
}

export function releaseNoteSaver(saver: NoteSaver): void {
  const key = ownerKey(saver.ref);
  const held = savers.get(key);
  if (!held || held.saver !== saver) return;
  held.holders -= 1;
  if (held.holders > 0) return;
  // Kept until its last save has settled, so a section opened meanwhile continues from it.
  const forget = (): void => {
    if (savers.get(key) !== held || held.holders > 0 || saver.busy()) return;
    held.stopWatching?.();
    held.stopWatching = null;
    savers.delete(key);
  };
  held.stopWatching = saver.subscribe(forget);
  void saver.flush().then(forget, forget);
}

export function registerOpenEditor(editor: OpenEditor): () => void {
  editors.add(editor);
  return () => editors.delete(editor);
}

/** True while some note has typing not yet saved: waiting in an editor, queued, saving or retrying. */
export function notesHavePendingSaves(): boolean {
  for (const editor of editors) if (editor.isPending()) return true;
  for (const { saver } of savers.values()) if (saver.busy()) return true;
  return false;
}

/**
 * Hands every editor's pending typing to its note and waits until all saves have settled. Resolves
 * true when every note is stored; false when one failed or met a conflict, so its text is at risk.
 */
export async function flushPendingNotes(): Promise<boolean> {
  for (const editor of [...editors]) editor.flush();
  const held = [...savers.values()].map(({ saver }) => saver);
  // A saver that fails keeps its note marked unsaved, which is what the caller checks next.
  await Promise.all(held.map((saver) => saver.flush().catch(() => {})));
  return held.every((saver) => {
    const { state, conflict } = saver.snapshot();
    return state !== 'failed' && !conflict;
  });
}
