import { createAutosaveController, SaveFailure, type AutosaveController, type AutosaveState } from './autosave';
import type { NoteOwner, NoteOwnerRef } from './note-owner';
import { writeConflictCopy } from './note-storage';

export interface NoteSaverSnapshot {
  state: AutosaveState;
  /** A save was refused because someone else changed the note; cleared only by loading it again. */
  conflict: boolean;
}

export interface NoteSaver {
  readonly ref: NoteOwnerRef;
  snapshot(): NoteSaverSnapshot;
  subscribe(listener: () => void): () => void;
  /** The version last read or written. */
  version(): string | null;
  /** After a load: the version read, and a clean slate for the banner. */
  loaded(version: string | null): void;
  dirty(text: string): void;
  flush(): Promise<void>;
  /** True while text is waiting for or in a save. */
  busy(): boolean;
  /** The text the last successful save stored (none stored as ""); null before the first. */
  lastSaved(): string | null;
}

export interface NoteSaverOptions {
  owner: NoteOwner;
  ref: NoteOwnerRef;
  retries?: number;
  onFailed?(reason: string): void;
}

/** Autosave of one owner's note with its version: blank text is stored as none. */
export function createNoteSaver({ owner, ref, retries, onFailed }: NoteSaverOptions): NoteSaver {
  let version: string | null = null;
  let conflict = false;
  let lastSaved: string | null = null;
  let snapshot: NoteSaverSnapshot = { state: 'idle', conflict };
  const listeners = new Set<() => void>();

  const emit = (): void => {
    snapshot = { state: controller.state(), conflict };
    for (const listener of [...listeners]) listener();
  };

  const save = async (text: string): Promise<void> => {
    const value = text.trim() === '' ? null : text;
    const result = await owner.save(value, version);
    if (result.rowsAffected > 0) {
      version = result.newVersion;
      lastSaved = value ?? '';
      if (conflict) {
        conflict = false;
        emit();
      }
      return;
    }
    writeConflictCopy(ref, value ?? '');
    conflict = true;
    emit();
    throw new SaveFailure('CONFLICT');
  };

  // The editor already waits for a pause in typing, so a report is saved on the next turn.
  const controller: AutosaveController = createAutosaveController({
    save,
    wait: 0,
    maxWait: 0,
    ...(retries !== undefined ? { retries } : {}),
    ...(onFailed ? { onFailed } : {}),
  });
  controller.subscribe(emit);

  return {
    ref,
    snapshot: () => snapshot,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    version: () => version,
    loaded(read) {
      version = read;
      if (conflict) {
        conflict = false;
        emit();
      }
    },
    dirty: (text) => controller.dirty(text),
    flush: () => controller.flush(),
    lastSaved: () => lastSaved,
    busy: () => {
      const state = controller.state();
      return state === 'dirty' || state === 'saving' || state === 'retrying';
    },
  };
}
