import type { NoteOwner, NoteSaveResult, StoredNote } from '../note-owner';

export interface FakeOwner extends NoteOwner {
  stored: StoredNote;
  saves: { value: string | null; version: string | null }[];
  /** Most saves that were ever running at once. */
  maxInFlight: number;
  /** Another writer changes the note. */
  writeElsewhere(value: string): void;
  /** Makes the next n saves fail with an error. */
  failNext(n: number): void;
  /** Holds every save until release() is called. */
  hold(): void;
  release(): void;
}

/** An owner that keeps one note and refuses a save whose version is not the stored one. */
export function fakeOwner(initial: StoredNote = { value: null, version: null }): FakeOwner {
  let stamp = 0;
  let inFlight = 0;
  let failures = 0;
  let gate: Promise<void> | null = null;
  let open: (() => void) | null = null;
  const owner: FakeOwner = {
    stored: { ...initial },
    saves: [],
    maxInFlight: 0,
    async load() {
      return { ...owner.stored };
    },
    async save(value, version): Promise<NoteSaveResult> {
      inFlight += 1;
      owner.maxInFlight = Math.max(owner.maxInFlight, inFlight);
      try {
        if (gate) await gate;
        owner.saves.push({ value, version });
        if (failures > 0) {
          failures -= 1;
          throw new Error('disk I/O error');
        }
        if (version !== owner.stored.version) return { rowsAffected: 0, newVersion: null };
        stamp += 1;
        owner.stored = { value, version: `v${stamp}` };
        return { rowsAffected: 1, newVersion: owner.stored.version };
      } finally {
        inFlight -= 1;
      }
    },
    writeElsewhere(value) {
      stamp += 1;
      owner.stored = { value, version: `other-${stamp}` };
    },
    failNext(n) {
      failures = n;
    },
    hold() {
      gate = new Promise((resolve) => {
        open = resolve;
      });
    },
    release() {
      gate = null;
      open?.();
    },
  };
  return owner;
}
