/**
 * The undo store: two stacks of undo entries and the replay of their operations. Actions run one
 * at a time in the order they were asked for, so an entry pushed while an undo is replaying (the
 * outside-change poll pushes on its own schedule) lands after it and is never lost. What should
 * be told to the user goes to the subscribers as notices; the store shows nothing itself.
 */
import { replayOperations, type Operation, type UndoEntry } from '../data';
import { hostErrorMessage } from '../bridge/host-error';
import { checkSuccessorReference } from './successor-reference';
import { getTask } from './task-reads';

export const UNDO_LIMIT = 50;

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

/** What happened, for whoever tells the user; `offered` is a removal that wants its Undo button. */
export type UndoNotice =
  | { kind: 'offered'; entry: UndoEntry }
  | { kind: 'undone'; entry: UndoEntry; cascadeNotice?: string }
  | { kind: 'undo-failed'; entry: UndoEntry }
  | { kind: 'redone'; entry: UndoEntry }
  | { kind: 'redo-failed'; entry: UndoEntry };

interface UndoStore {
  readonly undoStack: readonly UndoEntry[];
  readonly redoStack: readonly UndoEntry[];
  /** `undoInOrder`: undoing this entry from below the top undoes the entries above it first. */
  push(entry: UndoEntry, options?: { suppressToast?: boolean; undoInOrder?: boolean }): void;
  /** Undoes the top entry, or the entry with the given id wherever it stands (see `push`). */
  undo(entryId?: string): Promise<UndoResult | undefined>;
  redo(): Promise<void>;
  canUndo(): boolean;
  canRedo(): boolean;
  clear(): void;
  truncateUndoStack(count: number): void;
  extendLastEntry(extension: EntryExtension): void;
  /** Adds operations to the named entry wherever it stands; false when it is no longer on the undo stack. */
  extendEntry(entryId: string, extension: EntryExtension): boolean;
  subscribe(listener: (notice: UndoNotice) => void): () => void;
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

function failureMessage(error: unknown): string {
  if (error === null || error === undefined) return 'Unknown';
  return hostErrorMessage(error) || 'Unknown';
}

async function probeCascade(entry: UndoEntry): Promise<CascadeRelationType[]> {
  if (!entry.cascadeProbe) return [];
  try {
    const reference = await checkSuccessorReference(entry.cascadeProbe.successorId);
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

/** The sentence telling what went with the successor; undefined when its task cannot be read. */
async function cascadeNoticeFor(entry: UndoEntry, notes: CascadeRelationType[]): Promise<string | undefined> {
  try {
    const task = await getTask(entry.entityId);
    if (!task) return undefined;
    const shortTitle = truncateUndoLabel(task.title);
    const first = shortTitle === task.title ? `${shortTitle} is active again.` : shortTitle;
    return `${first} ${composeCascadeNotice(notes, 1) ?? ''}`;
  } catch (error) {
    console.error('[undo] cascade notice composition failed:', error);
    return undefined;
  }
}

/** Ids of entries pushed with `undoInOrder`. */
const undoneInOrder = new Set<string>();

const withoutEntry = (stack: readonly UndoEntry[], id: string) => stack.filter((entry) => entry.id !== id);

let undoStack: readonly UndoEntry[] = [];
let redoStack: readonly UndoEntry[] = [];

const noticeListeners = new Set<(notice: UndoNotice) => void>();

function tell(notice: UndoNotice): void {
  for (const listener of [...noticeListeners]) listener(notice);
}

function extendedBy(entry: UndoEntry, extension: EntryExtension): UndoEntry {
  return {
    ...entry,
    reverseOps: [...extension.reverseOps, ...entry.reverseOps],
    forwardOps: [...entry.forwardOps, ...extension.forwardOps],
    label: extension.label ?? entry.label,
  };
}

/**
 * An entry made elsewhere carries operations this page cannot narrow to what it changed, so they
 * could overwrite later entries: those above it are undone first, newest first, and stay
 * redoable. A failure among them stops the walk before the older entry runs.
 */
async function performUndo(entryId?: string): Promise<UndoResult | undefined> {
  for (;;) {
    const entry = entryId === undefined ? undoStack[0] : undoStack.find((candidate) => candidate.id === entryId);
    const top = undoStack[0];
    if (!entry || !top) return undefined;
    if (entry === top || !undoneInOrder.has(entry.id)) return undoEntry(entry);
    await undoEntry(top);
    if (redoStack[0]?.id !== top.id) return undefined;
  }
}

async function undoEntry(entry: UndoEntry): Promise<UndoResult | undefined> {
  const notes = await probeCascade(entry);
  try {
    await replayOperations(entry.reverseOps);
  } catch (error) {
    console.error('[undo] Reverse operation could not be completed:', failureMessage(error));
    tell({ kind: 'undo-failed', entry });
    undoStack = withoutEntry(undoStack, entry.id);
    return undefined;
  }
  undoStack = withoutEntry(undoStack, entry.id);
  redoStack = [{ ...entry, forwardOps: entry.forwardOps ?? [] }, ...redoStack];
  notifyApplied();
  const cascadeNotice = notes.length > 0 ? await cascadeNoticeFor(entry, notes) : undefined;
  tell(cascadeNotice === undefined ? { kind: 'undone', entry } : { kind: 'undone', entry, cascadeNotice });
  return notes.length > 0 ? { resolved: true, relationTypes: notes } : undefined;
}

async function performRedo(): Promise<void> {
  const entry = redoStack[0];
  if (!entry) return;
  try {
    await replayOperations(entry.forwardOps);
  } catch (error) {
    console.error('[redo] Forward operation could not be completed:', failureMessage(error));
    tell({ kind: 'redo-failed', entry });
    redoStack = withoutEntry(redoStack, entry.id);
    return;
  }
  redoStack = withoutEntry(redoStack, entry.id);
  undoStack = [entry, ...undoStack].slice(0, UNDO_LIMIT);
  notifyApplied();
  tell({ kind: 'redone', entry });
}

export const undoStore: UndoStore = {
  get undoStack() {
    return undoStack;
  },
  get redoStack() {
    return redoStack;
  },
  push(entry, options) {
    now(() => {
      if (options?.undoInOrder) undoneInOrder.add(entry.id);
      undoStack = [entry, ...undoStack].slice(0, UNDO_LIMIT);
      redoStack = [];
      if (entry.toastClass === 'remove' && !options?.suppressToast) tell({ kind: 'offered', entry });
    });
  },
  undo: (entryId) => serial(() => performUndo(entryId)),
  redo: () => serial(performRedo),
  canUndo: () => undoStack.length > 0,
  canRedo: () => redoStack.length > 0,
  clear() {
    now(() => {
      undoStack = [];
      redoStack = [];
    });
  },
  truncateUndoStack(count) {
    now(() => {
      undoStack = undoStack.slice(Math.max(0, undoStack.length - Math.max(0, count)));
      redoStack = [];
    });
  },
  extendLastEntry(extension) {
    now(() => {
      const [top, ...rest] = undoStack;
      if (!top) return;
      undoStack = [extendedBy(top, extension), ...rest];
      redoStack = [];
    });
  },
  extendEntry(entryId, extension) {
    if (!undoStack.some((entry) => entry.id === entryId)) return false;
    now(() => {
      undoStack = undoStack.map((entry) => (entry.id === entryId ? extendedBy(entry, extension) : entry));
      redoStack = [];
    });
    return true;
  },
  subscribe(listener) {
    noticeListeners.add(listener);
    return () => {
      noticeListeners.delete(listener);
    };
  },
};
