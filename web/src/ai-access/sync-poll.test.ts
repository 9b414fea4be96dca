import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { closeDatabaseIfOpen, initDatabase, type Database } from '../data';
import { undoStore } from '../domain/undo-store';
import { useRefreshStore } from '../shell/notices/refresh-store';
import { useToastStore } from '../shell/notices/toast-store';
import { tellUndoNotices } from '../workspace/undo-notices';
import {
  createGestureHold,
  drainFrom,
  pauseSyncPoll,
  readPendingExternalUndoRows,
  resumeSyncPoll,
  startSyncPoll,
  type PendingExternalUndoRow,
  type SyncPollHandle,
} from './sync-poll';

vi.mock('../services/kept-aside', () => ({ keepAside: vi.fn(() => Promise.resolve()) }));
vi.mock('../services/analytics', () => ({ captureAnalyticsEvent: vi.fn(() => Promise.resolve()) }));

const { captureAnalyticsEvent } = await import('../services/analytics');
const { keepAside } = await import('../services/kept-aside');

function row(id: string, overrides: Partial<PendingExternalUndoRow> = {}): PendingExternalUndoRow {
  return {
    id,
    entry_type: 'single',
    label: `change ${id}`,
    reverse_ops: JSON.stringify([{ operationId: 'tasks.update_tasks', params: [id], identifiers: {} }]),
    forward_ops: '[]',
    toast_class: 'edit',
    entity_type: 'task',
    entity_id: `task-${id}`,
    created_at: '2026-03-03 09:05:07',
    ...overrides,
  };
}

/** The three tables the poll reads, in memory; `onSelect` runs after each read of the pending rows. */
function fakeDatabase() {
  const state = {
    aiAccess: 0,
    contact: null as string | null,
    dataVersion: 1,
    pending: [] as PendingExternalUndoRow[],
    selects: [] as string[],
    onPendingRead: () => {},
  };
  const db: Pick<Database, 'select' | 'execute'> = {
    async select<T>(operation: string) {
      state.selects.push(operation);
      switch (operation) {
        case 'sync.select_ai_access_enabled':
          return [{ ai_access_enabled: state.aiAccess, ai_last_contact_at: state.contact }] as T[];
        case 'sync.select_data_version':
          return [{ data_version: state.dataVersion }] as T[];
        case 'sync.select_pending_external_undo': {
          const rows = [...state.pending];
          state.onPendingRead();
          return rows as T[];
        }
        default:
          throw new Error(`unexpected select ${operation}`);
      }
    },
    async execute(operation, params = []) {
      if (operation !== 'sync.delete_pending_external_undo_by_ids') throw new Error(`unexpected execute ${operation}`);
      const ids = new Set(params);
      const before = state.pending.length;
      state.pending = state.pending.filter((r) => !ids.has(r.id));
      return { rowsAffected: before - state.pending.length };
    },
  };
  return { db, state };
}

let poll: SyncPollHandle | null = null;
let stopTelling = () => {};

/** The undo stack oldest first, as the entries were pushed. */
const pushed = () => [...undoStore.undoStack].reverse();
const pushedIds = () => pushed().map((entry) => entry.id);
const undoNotice = () => useToastStore.getState().current?.message ?? null;

beforeEach(() => {
  vi.useFakeTimers();
  undoStore.clear();
  useToastStore.setState({ current: null, queue: [] });
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.mocked(captureAnalyticsEvent).mockClear();
  stopTelling = tellUndoNotices();
});

afterEach(async () => {
  stopTelling();
  poll?.stop();
  poll = null;
  vi.useRealTimers();
  await closeDatabaseIfOpen().catch(() => {});
});

const refreshes = () => useRefreshStore.getState().key;

function pushedEntry(id: string) {
  return {
    id,
    type: 'single' as const,
    label: id,
    reverseOps: [],
    forwardOps: [],
    timestamp: 0,
    entityType: 'task',
    entityId: id,
    toastClass: 'edit' as const,
  };
}

describe('the outside-change poll', () => {
  it('ticks first after 3 s, and while AI access is off reads only the switch', async () => {
    const { db, state } = fakeDatabase();
    state.pending = [row('a')];
    poll = startSyncPoll(() => db);
    await vi.advanceTimersByTimeAsync(2999);
    expect(state.selects).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(state.selects).toEqual(['sync.select_ai_access_enabled']);
    expect(pushed()).toEqual([]);
  });

  it('refreshes once when the data version moves, and drains the pending rows with their Undo notice', async () => {
    const { db, state } = fakeDatabase();
    state.aiAccess = 1;
    state.dataVersion = 7;
    state.pending = [row('a'), row('b', { toast_class: 'remove', label: 'Deleted "Call the bank"' })];
    const start = refreshes();
    poll = startSyncPoll(() => db);
    await vi.advanceTimersByTimeAsync(3000);
    expect(pushedIds()).toEqual(['a', 'b']);
    expect(undoNotice()).toBe('Deleted "Call the bank"');
    expect(pushed()[0]).toMatchObject({
      type: 'single',
      reverseOps: [{ operationId: 'tasks.update_tasks', params: ['a'], identifiers: {} }],
      timestamp: new Date('2026-03-03 09:05:07').getTime(),
    });
    expect(state.pending).toEqual([]);
    await vi.advanceTimersByTimeAsync(3000);
    expect(refreshes()).toBe(start);
    state.dataVersion = 8;
    await vi.advanceTimersByTimeAsync(3000);
    expect(refreshes()).toBe(start + 1);
  });

  it('stops ticking while paused and starts again 3 s after resuming', async () => {
    const { db, state } = fakeDatabase();
    poll = startSyncPoll(() => db);
    await vi.advanceTimersByTimeAsync(3000);
    pauseSyncPoll();
    await vi.advanceTimersByTimeAsync(9000);
    expect(state.selects).toHaveLength(1);
    resumeSyncPoll();
    resumeSyncPoll();
    await vi.advanceTimersByTimeAsync(2999);
    expect(state.selects).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(state.selects).toHaveLength(2);
    poll.stop();
    resumeSyncPoll();
    await vi.advanceTimersByTimeAsync(6000);
    expect(state.selects).toHaveLength(2);
  });

  it('reports the AI app\u2019s contact once, on the first change after the first seen time', async () => {
    const { db, state } = fakeDatabase();
    state.aiAccess = 1;
    poll = startSyncPoll(() => db);
    for (const contact of [null, '2026-03-03 09:00:00', '2026-03-03 09:01:00', '2026-03-03 09:02:00']) {
      state.contact = contact;
      await vi.advanceTimersByTimeAsync(3000);
    }
    expect(vi.mocked(captureAnalyticsEvent).mock.calls).toEqual([['ai_mcp_used', {}]]);
  });
});

describe('draining the pending rows', () => {
  it('removes only the rows it read: a row written between the read and the removal stays', async () => {
    const { db, state } = fakeDatabase();
    state.pending = [row('a', { toast_class: 'remove' })];
    state.onPendingRead = () => {
      state.onPendingRead = () => {};
      state.pending.push(row('late'));
    };
    expect(await drainFrom(db, true)).toEqual({ drainedCount: 1 });
    expect(state.pending.map((r) => r.id)).toEqual(['late']);
    expect(await drainFrom(db, true)).toEqual({ drainedCount: 1 });
    expect(pushedIds()).toEqual(['a', 'late']);
    // The start's drain is silent, even for a removal.
    expect(undoNotice()).toBeNull();
  });

  it('sets a row with broken operations aside and still drains the rows after it', async () => {
    const { db, state } = fakeDatabase();
    state.pending = [row('a'), row('broken', { reverse_ops: '[{"operationId":' }), row('c')];
    expect(await drainFrom(db, false)).toEqual({ drainedCount: 2 });
    expect(pushedIds()).toEqual(['a', 'c']);
    expect(state.pending).toEqual([]);
    expect(vi.mocked(keepAside)).toHaveBeenCalledWith('pending_external_undo', expect.stringContaining('"id":"broken"'));
  });

  it('waits while an undo or redo runs, and never runs two drains over the same rows', async () => {
    const { db, state } = fakeDatabase();
    state.pending = [row('a')];
    // An undo whose replay is held open until the test lets it go.
    let release = () => {};
    const held = new Promise<void>((resolve) => {
      release = resolve;
    });
    await initDatabase({
      select: () => Promise.resolve([]),
      execute: () => held.then(() => ({ rowsAffected: 1 })),
      close: () => Promise.resolve(),
    });
    undoStore.push({ ...pushedEntry('earlier'), reverseOps: [{ operationId: 'tasks.update_tasks', params: [] }] });
    const undoing = undoStore.undo();
    expect(await drainFrom(db, false)).toEqual({ drainedCount: 0 });
    expect(state.pending).toHaveLength(1);
    release();
    await undoing;
    const [first, second] = await Promise.all([drainFrom(db, false), drainFrom(db, false)]);
    expect([first.drainedCount, second.drainedCount]).toEqual([1, 0]);
    expect(pushedIds()).toEqual(['a']);
  });

  // The plain reader, for a caller that wants the entries without draining them into the undo stack.
  it('reads the pending rows as entries, leaving them unless told to remove exactly those it read', async () => {
    const { db, state } = fakeDatabase();
    state.pending = [row('a')];
    const entries = await readPendingExternalUndoRows(db);
    expect(entries).toMatchObject([{ id: 'a', label: 'change a', timestamp: new Date('2026-03-03 09:05:07').getTime(), entityId: 'task-a' }]);
    expect(state.pending).toHaveLength(1);
    state.onPendingRead = () => {
      state.onPendingRead = () => {};
      state.pending.push(row('late'));
    };
    expect((await readPendingExternalUndoRows(db, { andDelete: true })).map((entry) => entry.id)).toEqual(['a']);
    expect(state.pending.map((r) => r.id)).toEqual(['late']);
    expect(pushed()).toEqual([]);
  });

  it('keeps the rows when their removal fails, so the next tick tries again', async () => {
    const { db, state } = fakeDatabase();
    state.pending = [row('a')];
    const failing = { ...db, execute: () => Promise.reject('database is locked') };
    await expect(drainFrom(failing, false)).rejects.toBe('database is locked');
    expect(pushed()).toEqual([]);
    expect(await drainFrom(db, false)).toEqual({ drainedCount: 1 });
  });
});

describe('the gesture hold', () => {
  it('holds a refresh until the pointer is released, or at most 4 s after the press', async () => {
    const fire = vi.fn();
    const hold = createGestureHold(fire);
    hold.onPointerDown();
    hold.trigger();
    expect(fire).not.toHaveBeenCalled();
    hold.onPointerUp();
    expect(fire).toHaveBeenCalledTimes(1);
    hold.onPointerDown();
    hold.trigger();
    await vi.advanceTimersByTimeAsync(3999);
    expect(fire).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(fire).toHaveBeenCalledTimes(2);
    hold.trigger();
    expect(fire).toHaveBeenCalledTimes(3);
  });
});
