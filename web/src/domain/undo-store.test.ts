import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { closeDatabaseIfOpen, initDatabase, type Database, type ExecuteOperationName, type Operation, type UndoEntry } from '../data';
import { useToastStore } from '../shell/notices/toast-store';
import { REDO_FAILED_TOAST, tellUndoNotices, UNDO_FAILED_TOAST } from '../workspace/undo-notices';
import { composeCascadeNotice, subscribeUndoApplied, truncateUndoLabel, undoStore } from './undo-store';

const announced: string[] = [];
vi.mock('../shell/notices/announce', () => ({
  announce: (message: string) => {
    announced.push(message);
  },
}));

/** A database that records executed operations and fails the ones named in `failing`. */
function recordingDatabase() {
  const executed: string[] = [];
  const failing = new Set<string>();
  /** Operations that run but change no row. */
  const missing = new Set<string>();
  let gate: Promise<void> | null = null;
  /** Rows a select answers with, by operation; every other select answers with none. */
  const answers = new Map<string, (params: readonly unknown[]) => unknown[]>();
  const db: Database = {
    async select(operation, params) {
      return (answers.get(operation)?.(params ?? []) ?? []) as never[];
    },
    async execute(operation) {
      if (gate) await gate;
      if (failing.has(operation)) throw `no such row for ${operation}`;
      executed.push(operation);
      return { rowsAffected: missing.has(operation) ? 0 : 1 };
    },
    async close() {},
  };
  return {
    db,
    executed,
    failing,
    missing,
    answers,
    /** Holds every execute until the returned function is called. */
    hold(): () => void {
      let release: () => void = () => {};
      gate = new Promise((resolve) => {
        release = () => {
          gate = null;
          resolve();
        };
      });
      return release;
    },
  };
}

const op = (operationId: string): Operation => ({ operationId: operationId as ExecuteOperationName, params: [] });

let counter = 0;
function entry(overrides: Partial<UndoEntry> = {}): UndoEntry {
  counter += 1;
  return {
    id: `e${counter}`,
    type: 'single',
    label: `Change ${counter}`,
    reverseOps: [op(`reverse-${counter}`)],
    forwardOps: [op(`forward-${counter}`)],
    timestamp: counter,
    entityType: 'task',
    entityId: `t${counter}`,
    toastClass: 'edit',
    ...overrides,
  };
}

const state = () => undoStore;
const ids = (stack: readonly UndoEntry[]) => stack.map((e) => e.id);

let database: ReturnType<typeof recordingDatabase>;
let stopTelling = () => {};
beforeEach(async () => {
  database = recordingDatabase();
  await initDatabase(database.db);
  state().clear();
  announced.length = 0;
  useToastStore.setState({ current: null, queue: [] });
  vi.spyOn(console, 'error').mockImplementation(() => {});
  stopTelling = tellUndoNotices();
});
afterEach(async () => {
  stopTelling();
  await closeDatabaseIfOpen();
});

describe('the stacks', () => {
  it('keeps the 50 newest entries', () => {
    const pushed = Array.from({ length: 51 }, () => entry());
    for (const e of pushed) state().push(e);
    expect(state().undoStack).toHaveLength(50);
    expect(state().undoStack[0]?.id).toBe(pushed[50]?.id);
    expect(ids(state().undoStack)).not.toContain(pushed[0]?.id);
  });

  it('empties the redo stack on a new push, and redoes into the undo stack', async () => {
    const first = entry();
    state().push(first);
    await state().undo();
    expect(state().canUndo()).toBe(false);
    expect(state().canRedo()).toBe(true);
    await state().redo();
    expect(ids(state().undoStack)).toEqual([first.id]);
    expect(database.executed).toEqual([first.reverseOps[0]?.operationId, first.forwardOps[0]?.operationId]);
    await state().undo();
    state().push(entry());
    expect(state().redoStack).toEqual([]);
  });

  it('truncates to the oldest entries and empties the redo stack', async () => {
    const pushed = Array.from({ length: 5 }, () => entry());
    for (const e of pushed) state().push(e);
    await state().undo();
    state().truncateUndoStack(3);
    expect(ids(state().undoStack)).toEqual([pushed[2], pushed[1], pushed[0]].map((e) => e?.id));
    expect(state().redoStack).toEqual([]);
    state().truncateUndoStack(10);
    expect(state().undoStack).toHaveLength(3);
  });

  it('extends the top entry so one undo reverses both, and leaves an empty stack alone', async () => {
    const undone = entry();
    state().push(undone);
    await state().undo();
    state().extendLastEntry({ reverseOps: [op('x-rev')], forwardOps: [op('x-fwd')] });
    expect(ids(state().redoStack)).toEqual([undone.id]);

    const top = entry();
    state().push(top);
    state().extendLastEntry({ reverseOps: [op('x-rev')], forwardOps: [op('x-fwd')], label: 'Completed with subtasks' });
    const extended = state().undoStack[0];
    expect(extended?.label).toBe('Completed with subtasks');
    expect(extended?.reverseOps.map((o) => o.operationId)).toEqual(['x-rev', top.reverseOps[0]?.operationId]);
    expect(extended?.forwardOps.map((o) => o.operationId)).toEqual([top.forwardOps[0]?.operationId, 'x-fwd']);
  });

  it('extends a named entry below the top, and refuses one that has left the undo stack', async () => {
    const offered = entry();
    const later = entry();
    state().push(offered);
    state().push(later);
    expect(state().extendEntry(offered.id, { reverseOps: [op('x-rev')], forwardOps: [op('x-fwd')] })).toBe(true);
    const [top, below] = state().undoStack;
    expect(top).toEqual(later);
    expect(below?.reverseOps.map((o) => o.operationId)).toEqual(['x-rev', offered.reverseOps[0]?.operationId]);
    expect(below?.forwardOps.map((o) => o.operationId)).toEqual([offered.forwardOps[0]?.operationId, 'x-fwd']);

    await state().undo();
    await state().undo();
    expect(state().extendEntry(offered.id, { reverseOps: [op('y-rev')], forwardOps: [] })).toBe(false);
    expect(state().redoStack.map((e) => e.reverseOps.length)).toEqual([2, 1]);
  });

  it('moves an entry without forward operations back to the undo stack with its announcement', async () => {
    const noForward = entry({ forwardOps: [] });
    state().push(noForward);
    await state().undo();
    await state().redo();
    expect(ids(state().undoStack)).toEqual([noForward.id]);
    expect(announced).toEqual([`Undone: ${noForward.label}`, `Redone: ${noForward.label}`]);
  });
});

describe('undoing an entry below the top', () => {
  it('undoes an entry of this page alone, and one pushed to be undone in order after the entries above it', async () => {
    const own = entry();
    const outside = entry();
    const later = [entry(), entry()];
    state().push(own);
    state().push(outside, { undoInOrder: true });
    for (const e of later) state().push(e);

    await state().undo(outside.id);
    expect(database.executed).toEqual([later[1], later[0], outside].map((e) => e?.reverseOps[0]?.operationId));
    expect(ids(state().redoStack)).toEqual([outside.id, later[0]?.id, later[1]?.id]);

    await state().undo(own.id);
    expect(database.executed.at(-1)).toBe(own.reverseOps[0]?.operationId);
    expect(state().undoStack).toEqual([]);
  });

  it('stops before the older entry when one above it fails', async () => {
    const outside = entry();
    const failing = entry();
    state().push(outside, { undoInOrder: true });
    state().push(failing);
    database.failing.add(failing.reverseOps[0]?.operationId ?? '');
    await state().undo(outside.id);
    expect(ids(state().undoStack)).toEqual([outside.id]);
    expect(database.executed).toEqual([]);
  });
});

describe('failures', () => {
  it('drops an entry whose reverse operations fail half-way, keeping what ran', async () => {
    const older = entry();
    const failing = entry({ reverseOps: [op('first'), op('second')] });
    state().push(older);
    state().push(failing);
    database.failing.add('second');
    const listener = vi.fn();
    subscribeUndoApplied(listener);
    await state().undo();
    expect(database.executed).toEqual(['first']);
    expect(ids(state().undoStack)).toEqual([older.id]);
    expect(state().redoStack).toEqual([]);
    expect(listener).not.toHaveBeenCalled();
    expect(useToastStore.getState().current).toMatchObject({ priority: 'error', message: UNDO_FAILED_TOAST, duration: 10000 });
    expect(console.error).toHaveBeenCalledWith('[undo] Reverse operation could not be completed:', 'no such row for second');
  });

  it.each([
    ['undo', 'reverseOps', UNDO_FAILED_TOAST],
    ['redo', 'forwardOps', REDO_FAILED_TOAST],
  ] as const)('fails an %s whose undelete of one row finds no row, while other writes may change nothing', async (action, side, toast) => {
    // tasks.update_tasks_8 undeletes one task by id; tags.delete_from_task_tags may find nothing to delete.
    const gone = entry({ [side]: [op('tags.delete_from_task_tags'), op('tasks.update_tasks_8')] });
    state().push(gone);
    database.missing.add('tags.delete_from_task_tags');
    database.missing.add('tasks.update_tasks_8');
    if (action === 'redo') await state().undo();
    await state()[action]();
    expect(database.executed.slice(-2)).toEqual(['tags.delete_from_task_tags', 'tasks.update_tasks_8']);
    expect(state().undoStack).toEqual([]);
    expect(state().redoStack).toEqual([]);
    expect(useToastStore.getState().current?.message).toBe(toast);

    database.missing.delete('tasks.update_tasks_8');
    const found = entry({ [side]: [op('tags.delete_from_task_tags'), op('tasks.update_tasks_8')] });
    state().push(found);
    await state().undo();
    if (action === 'redo') await state().redo();
    expect(ids(action === 'undo' ? state().redoStack : state().undoStack)).toEqual([found.id]);
  });

  it('drops an entry whose forward operations fail and keeps the undo stack', async () => {
    const kept = entry();
    const failing = entry();
    state().push(kept);
    state().push(failing);
    await state().undo();
    database.failing.add(failing.forwardOps[0]?.operationId ?? '');
    await state().redo();
    expect(state().redoStack).toEqual([]);
    expect(ids(state().undoStack)).toEqual([kept.id]);
    expect(useToastStore.getState().current?.message).toBe(REDO_FAILED_TOAST);
  });
});

describe('toasts, listeners and identity', () => {
  it('offers an Undo toast for removals unless suppressed, and its button undoes that entry', async () => {
    state().push(entry({ toastClass: 'remove' }), { suppressToast: true });
    state().push(entry({ toastClass: 'add' }));
    expect(useToastStore.getState().current).toBeNull();

    const removal = entry({ toastClass: 'remove', label: 'Removed Draft' });
    state().push(removal);
    const toast = useToastStore.getState().current;
    expect(toast).toMatchObject({ priority: 'undo', message: 'Removed Draft', duration: 8000 });
    const later = entry();
    state().push(later);
    toast?.action?.onClick();
    await vi.waitFor(() => expect(ids(state().redoStack)).toEqual([removal.id]));
    expect(ids(state().undoStack)).toContain(later.id);
    // A second click finds the entry gone and replays nothing.
    toast?.action?.onClick();
    await state().redo();
    expect(database.executed.filter((name) => name === removal.reverseOps[0]?.operationId)).toHaveLength(1);
  });

  it('hands what happened to its subscribers and shows nothing of its own', async () => {
    stopTelling();
    const notices: string[] = [];
    const stop = state().subscribe((notice) => notices.push(`${notice.kind} ${notice.entry.id}`));
    const removal = entry({ toastClass: 'remove' });
    const quiet = entry({ toastClass: 'remove' });
    const failing = entry();
    state().push(removal);
    state().push(quiet, { suppressToast: true });
    await state().undo();
    await state().redo();
    state().push(failing);
    database.failing.add(failing.reverseOps[0]?.operationId ?? '');
    await state().undo();
    await state().undo();
    await state().undo();
    database.failing.add(removal.forwardOps[0]?.operationId ?? '');
    await state().redo();
    stop();
    await state().redo();
    expect(notices).toEqual([
      `offered ${removal.id}`,
      `undone ${quiet.id}`,
      `redone ${quiet.id}`,
      `undo-failed ${failing.id}`,
      `undone ${quiet.id}`,
      `undone ${removal.id}`,
      `redo-failed ${removal.id}`,
    ]);
    expect(ids(state().undoStack)).toEqual([quiet.id]);
    expect(useToastStore.getState().current).toBeNull();
    expect(announced).toEqual([]);
  });

  it('calls listeners after each undo and redo until they unsubscribe', async () => {
    const listener = vi.fn();
    const stop = subscribeUndoApplied(listener);
    state().push(entry());
    await state().undo();
    await state().redo();
    expect(listener).toHaveBeenCalledTimes(2);
    stop();
    await state().undo();
    expect(listener).toHaveBeenCalledTimes(2);
  });

  it('keeps an entry pushed while an undo is replaying, and never replays one entry twice', async () => {
    const first = entry();
    const second = entry();
    state().push(first);
    state().push(second);
    const release = database.hold();
    const undoing = state().undo();
    const undoingAgain = state().undo();
    const pushedMeanwhile = entry();
    state().push(pushedMeanwhile);
    release();
    await Promise.all([undoing, undoingAgain]);
    expect(database.executed).toEqual([second.reverseOps[0]?.operationId, first.reverseOps[0]?.operationId]);
    expect(ids(state().undoStack)).toEqual([pushedMeanwhile.id]);
    expect(state().redoStack).toEqual([]);
  });
});

describe('the cascade notice after undoing a recurring completion', () => {
  const probe = (reference: { successorExists: boolean; hasSubtask: boolean; hasBlocker: boolean }, title: string | null) => {
    const calls: string[] = [];
    const flag = (on: boolean) => (on ? 1 : 0);
    database.answers.set('tasks.select_successor_reference', (params) => {
      calls.push(`probe ${String(params[0])} after ${database.executed.length} ops`);
      return [{ successor_exists: flag(reference.successorExists), has_subtask: flag(reference.hasSubtask), has_blocker: flag(reference.hasBlocker) }];
    });
    database.answers.set('tasks.select_tasks_visible_4', () => (title === null ? [] : [{ title }]));
    return calls;
  };

  it('probes before replaying and tells what went with the successor', async () => {
    const calls = probe({ successorExists: true, hasSubtask: true, hasBlocker: false }, 'Water the plants');
    const completion = entry({ cascadeProbe: { successorId: 'next' } });
    state().push(completion);
    await expect(state().undo()).resolves.toEqual({ resolved: true, relationTypes: ['subtask'] });
    expect(calls).toEqual(['probe next after 0 ops']);
    expect(useToastStore.getState().current).toMatchObject({
      priority: 'info',
      message: 'Water the plants is active again. Its next occurrence and its subtask were removed too.',
    });
    expect(announced).toEqual([]);
  });

  it('cuts a long title and joins the notice to it directly', async () => {
    probe({ successorExists: true, hasSubtask: true, hasBlocker: true }, 'A'.repeat(41));
    state().push(entry({ cascadeProbe: { successorId: 'next' } }));
    await state().undo();
    expect(useToastStore.getState().current?.message).toBe(
      `${'A'.repeat(39)}… Its next occurrence, and what was linked to it, were removed too.`,
    );
  });

  it('announces the plain undo when nothing went with the successor or its task is gone', async () => {
    probe({ successorExists: true, hasSubtask: false, hasBlocker: false }, 'Plants');
    const plain = entry({ cascadeProbe: { successorId: 'next' } });
    state().push(plain);
    await expect(state().undo()).resolves.toBeUndefined();
    probe({ successorExists: true, hasSubtask: false, hasBlocker: true }, null);
    const gone = entry({ cascadeProbe: { successorId: 'next' } });
    state().push(gone);
    await expect(state().undo()).resolves.toEqual({ resolved: true, relationTypes: ['blocker'] });
    expect(announced).toEqual([`Undone: ${plain.label}`, `Undone: ${gone.label}`]);
    expect(useToastStore.getState().current).toBeNull();
  });
});

describe('texts', () => {
  it('cuts labels after 39 characters', () => {
    expect(truncateUndoLabel('A'.repeat(40))).toBe('A'.repeat(40));
    expect(truncateUndoLabel('A'.repeat(41))).toBe(`${'A'.repeat(39)}…`);
  });

  it.each([
    [[], 1, undefined],
    [['subtask'], 1, 'Its next occurrence and its subtask were removed too.'],
    [['blocker'], 1, 'Its next occurrence and its blocker were removed too.'],
    [['subtask', 'blocker'], 1, 'Its next occurrence, and what was linked to it, were removed too.'],
    [['subtask', 'blocker'], 3, 'Its next 3 occurrences, and what was linked to them, were removed too.'],
    [['subtask'], Number.NaN, 'Its next occurrence and its subtask were removed too.'],
  ] as const)('composes the notice for %j and %d', (types, count, expected) => {
    expect(composeCascadeNotice(types, count)).toBe(expected);
  });
});
