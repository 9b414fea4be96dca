/**
 * The undo store: two stacks of undo entries and the replay of their operations. Actions run one
 * at a time in the order they were asked for, so an entry pushed while an undo is replaying (the
 * outside-change poll pushes on its own schedule) lands after it and is never lost.
 */
import { create } from 'zustand';
import { getDatabase, type Operation, type UndoEntry } from '../data';
import { hostErrorMessage } from '../shell/bridge/host-error';
import { announce } from '../shell/notices/announce';
import { showErrorToast, showInfoToast, showUndoToast } from '../shell/notices/toast-store';

export const UNDO_LIMIT = 50;
export const UNDO_FAILED_TOAST = 'That change could not be undone. The item may no longer exist.';
export const REDO_FAILED_TOAST = 'That action could not be redone.';
const UNDO_FAILED_TOAST_MS = 10000;

export type CascadeRelationType = 'subtask' | 'blocker';

export interface UndoResult {
  resolved: true;
  relationTypes: CascadeRelationType[];
}

export interface EntryExtension {
  reverseOps: Operation[];
  forwardOps: Operation[];
  label?: string;
}

interface UndoState {
  undoStack: UndoEntry[];
  redoStack: UndoEntry[];
  push(entry: UndoEntry, options?: { suppressToast?: boolean }): void;
  /** Undoes the top entry, or the entry with the given id wherever it stands. */
  undo(entryId?: string): Promise<UndoResult | undefined>;
  redo(): Promise<void>;
  canUndo(): boolean;
  canRedo(): boolean;
  clear(): void;
  truncateUndoStack(count: number): void;
  extendLastEntry(extension: EntryExtension): void;
  /** Adds operations to the named entry wherever it stands; false when it is no longer on the undo stack. */
  extendEntry(entryId: string, extension: EntryExtension): boolean;
}

/** What the store asks the task module about a recurring successor; registered by that module. */
export interface CascadeProbeReader {
  checkSuccessorReference(successorId: string): Promise<{ successorExists: boolean; hasSubtask: boolean; hasBlocker: boolean }>;
  getTask(id: string): Promise<{ title: string } | null>;
}

let cascadeReader: CascadeProbeReader | null = null;

export function registerCascadeProbe(reader: CascadeProbeReader | null): void {
  cascadeReader = reader;
}

const listeners = new Set<() => void>();

export function subscribeUndoApplied(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

function notifyApplied(): void {
  for (const listener of [...listeners]) listener();
}

export function truncateUndoLabel(text: string): string {
  const characters = Array.from(text);
  return characters.length <= 40 ? text : `${characters.slice(0, 39).join('')}…`;
}

export function composeCascadeNotice(relationTypes: readonly CascadeRelationType[], count: number): string | undefined {
  if (relationTypes.length === 0) return undefined;
  if (Number.isFinite(count) && count > 1) return `Its next ${count} occurrences, and what was linked to them, were removed too.`;
  const types = new Set(relationTypes);
  if (types.size === 1 && types.has('subtask')) return 'Its next occurrence and its subtask were removed too.';
  if (types.size === 1 && types.has('blocker')) return 'Its next occurrence and its blocker were removed too.';
  return 'Its next occurrence, and what was linked to it, were removed too.';
}

let pending = 0;
let tail: Promise<void> = Promise.resolve();

/** True while an undo or redo is waiting or replaying its operations. */
export function isUndoReplaying(): boolean {
  return pending > 0;
}

/** Runs after every action asked for earlier. */
function serial<T>(task: () => Promise<T>): Promise<T> {
  pending += 1;
  const run = tail.then(async () => {
    try {
      return await task();
    } finally {
      pending -= 1;
    }
  });
  tail = run.then(
    () => undefined,
    () => undefined,
  );
  return run;
}

/** Stack edits take effect at once when nothing is replaying, else right after it. */
function now(task: () => void): void {
  if (pending === 0) task();
  else void serial(async () => task());
}

async function replay(operations: readonly Operation[]): Promise<void> {
  const db = getDatabase();
  for (const op of operations) await db.execute(op.operationId, op.params, op.identifiers);
}

function failureMessage(error: unknown): string {
  if (error === null || error === undefined) return 'Unknown';
  return hostErrorMessage(error) || 'Unknown';
}

async function probeCascade(entry: UndoEntry): Promise<CascadeRelationType[]> {
  if (!entry.cascadeProbe || !cascadeReader) return [];
  try {
    const reference = await cascadeReader.checkSuccessorReference(entry.cascadeProbe.successorId);
    if (!reference.successorExists) return [];
    const notes: CascadeRelationType[] = [];
    if (reference.hasSubtask) notes.push('subtask');
    if (reference.hasBlocker) notes.push('blocker');
    return notes;
  } catch (error) {
    console.error('[undo] cascadeProbe check failed:', error);
    return [];
  }
}

/** Shows the cascade notice; true when it was shown. */
async function showCascadeNotice(entry: UndoEntry, notes: CascadeRelationType[]): Promise<boolean> {
  try {
    const task = cascadeReader ? await cascadeReader.getTask(entry.entityId) : null;
    if (!task) return false;
    const shortTitle = truncateUndoLabel(task.title);
    const first = shortTitle === task.title ? `${shortTitle} is active again.` : shortTitle;
    showInfoToast(`${first} ${composeCascadeNotice(notes, 1) ?? ''}`);
    return true;
  } catch (error) {
    console.error('[undo] cascade notice composition failed:', error);
    return false;
  }
}

const withoutEntry = (stack: readonly UndoEntry[], id: string) => stack.filter((entry) => entry.id !== id);

export const useUndoStore = create<UndoState>()((set, get) => {
  async function performUndo(entryId?: string): Promise<UndoResult | undefined> {
    const { undoStack } = get();
    const entry = entryId === undefined ? undoStack[0] : undoStack.find((candidate) => candidate.id === entryId);
    if (!entry) return undefined;
    const notes = await probeCascade(entry);
    try {
      await replay(entry.reverseOps);
    } catch (error) {
      console.error('[undo] Reverse operation could not be completed:', failureMessage(error));
      showErrorToast(UNDO_FAILED_TOAST, undefined, UNDO_FAILED_TOAST_MS);
      set((state) => ({ undoStack: withoutEntry(state.undoStack, entry.id) }));
      return undefined;
    }
    set((state) => ({
      undoStack: withoutEntry(state.undoStack, entry.id),
      redoStack: [{ ...entry, forwardOps: entry.forwardOps ?? [] }, ...state.redoStack],
    }));
    notifyApplied();
    let noticeShown = false;
    if (notes.length > 0) noticeShown = await showCascadeNotice(entry, notes);
    if (!noticeShown) announce(`Undone: ${entry.label}`, 'polite');
    return notes.length > 0 ? { resolved: true, relationTypes: notes } : undefined;
  }

  async function performRedo(): Promise<void> {
    const entry = get().redoStack[0];
    if (!entry) return;
    try {
      await replay(entry.forwardOps);
    } catch (error) {
      console.error('[redo] Forward operation could not be completed:', failureMessage(error));
      showErrorToast(REDO_FAILED_TOAST);
      set((state) => ({ redoStack: withoutEntry(state.redoStack, entry.id) }));
      return;
    }
    set((state) => ({
      redoStack: withoutEntry(state.redoStack, entry.id),
      undoStack: [entry, ...state.undoStack].slice(0, UNDO_LIMIT),
    }));
    notifyApplied();
    announce(`Redone: ${entry.label}`, 'polite');
  }

  return {
    undoStack: [],
    redoStack: [],
    push(entry, options) {
      now(() => {
        set((state) => ({ undoStack: [entry, ...state.undoStack].slice(0, UNDO_LIMIT), redoStack: [] }));
        if (entry.toastClass === 'remove' && !options?.suppressToast) {
          showUndoToast(entry.label, () => {
            void get().undo(entry.id);
          });
        }
      });
    },
    undo: (entryId) => serial(() => performUndo(entryId)),
    redo: () => serial(performRedo),
    canUndo: () => get().undoStack.length > 0,
    canRedo: () => get().redoStack.length > 0,
    clear() {
      now(() => set({ undoStack: [], redoStack: [] }));
    },
    truncateUndoStack(count) {
      now(() =>
        set((state) => ({
          undoStack: state.undoStack.slice(Math.max(0, state.undoStack.length - Math.max(0, count))),
          redoStack: [],
        })),
      );
    },
    extendLastEntry(extension) {
      now(() => {
        const [top, ...rest] = get().undoStack;
        if (!top) return;
        const extended: UndoEntry = {
          ...top,
          reverseOps: [...extension.reverseOps, ...top.reverseOps],
          forwardOps: [...top.forwardOps, ...extension.forwardOps],
          label: extension.label ?? top.label,
        };
        set({ undoStack: [extended, ...rest], redoStack: [] });
      });
    },
    extendEntry(entryId, extension) {
      if (!get().undoStack.some((entry) => entry.id === entryId)) return false;
      now(() => {
        set((state) => ({
          undoStack: state.undoStack.map((entry) =>
            entry.id !== entryId
              ? entry
              : {
                  ...entry,
                  reverseOps: [...extension.reverseOps, ...entry.reverseOps],
                  forwardOps: [...entry.forwardOps, ...extension.forwardOps],
                  label: extension.label ?? entry.label,
                },
          ),
          redoStack: [],
        }));
      });
      return true;
    },
  };
});
