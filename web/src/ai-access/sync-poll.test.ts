import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Database, UndoEntry } from '../data';
import { useRefreshStore } from '../shell/notices/refresh-store';
import {
  createGestureHold,
  drainFrom,
  pauseSyncPoll,
  resumeSyncPoll,
  setUndoTarget,
  startSyncPoll,
  type PendingExternalUndoRow,
  type SyncPollHandle,
} from './sync-poll';

vi.mock('../diagnostics/kept-aside', () => ({ keepAside: vi.fn(() => Promise.resolve()) }));
vi.mock('../diagnostics/analytics', () => ({ captureAnalyticsEvent: vi.fn(() => Promise.resolve()) }));

const { captureAnalyticsEvent } = await import('../diagnostics/analytics');
const { keepAside } = await import('../diagnostics/kept-aside');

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

const pushed: { entry: UndoEntry; suppressToast: boolean }[] = [];
let undoBusy = false;
let poll: SyncPollHandle | null = null;

beforeEach(() => {
  vi.useFakeTimers();
  pushed.length = 0;
  undoBusy = false;
  setUndoTarget({ push: (entry, { suppressToast }) => pushed.push({ entry, suppressToast }), isBusy: () => undoBusy });
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.mocked(captureAnalyticsEvent).mockClear();
});

afterEach(() => {
  poll?.stop();
  poll = null;
  setUndoTarget(null);
  vi.useRealTimers();
});

const refreshes = () => useRefreshStore.getState().key;

describe('the outside-change poll', () => {
  it('ticks first after 3 s, and while AI access is off reads only the switch', async () => {
    const { db, state } = fakeDatabase();
    state.pending = [row('a')];
    poll = startSyncPoll(() => db);
    await vi.advanceTimersByTimeAsync(2999);
    expect(state.selects).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(state.selects).toEqual(['sync.select_ai_access_enabled']);
    expect(pushed).toEqual([]);
  });

  it('refreshes once when the data version moves, and drains the pending rows with their Undo notice', async () => {
    const { db, state } = fakeDatabase();
    state.aiAccess = 1;
    state.dataVersion = 7;
    state.pending = [row('a'), row('b')];
    const start = refreshes();
    poll = startSyncPoll(() => db);
    await vi.advanceTimersByTimeAsync(3000);
    expect(pushed.map((p) => [p.entry.id, p.suppressToast])).toEqual([
      ['a', false],
      ['b', false],
    ]);
    expect(pushed[0]?.entry).toMatchObject({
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
    state.pending = [row('a')];
    state.onPendingRead = () => {
      state.onPendingRead = () => {};
      state.pending.push(row('late'));
    };
    expect(await drainFrom(db, true)).toEqual({ drainedCount: 1 });
    expect(state.pending.map((r) => r.id)).toEqual(['late']);
    expect(await drainFrom(db, true)).toEqual({ drainedCount: 1 });
    expect(pushed.map((p) => [p.entry.id, p.suppressToast])).toEqual([
      ['a', true],
      ['late', true],
    ]);
  });

  it('sets a row with broken operations aside and still drains the rows after it', async () => {
    const { db, state } = fakeDatabase();
    state.pending = [row('a'), row('broken', { reverse_ops: '[{"operationId":' }), row('c')];
    expect(await drainFrom(db, false)).toEqual({ drainedCount: 2 });
    expect(pushed.map((p) => p.entry.id)).toEqual(['a', 'c']);
    expect(state.pending).toEqual([]);
    expect(vi.mocked(keepAside)).toHaveBeenCalledWith('pending_external_undo', expect.stringContaining('"id":"broken"'));
  });

  it('waits while an undo or redo runs, and never runs two drains over the same rows', async () => {
    const { db, state } = fakeDatabase();
    state.pending = [row('a')];
    undoBusy = true;
    expect(await drainFrom(db, false)).toEqual({ drainedCount: 0 });
    expect(state.pending).toHaveLength(1);
    undoBusy = false;
    const [first, second] = await Promise.all([drainFrom(db, false), drainFrom(db, false)]);
    expect([first.drainedCount, second.drainedCount]).toEqual([1, 0]);
    expect(pushed).toHaveLength(1);
  });

  it('keeps the rows when their removal fails, so the next tick tries again', async () => {
    const { db, state } = fakeDatabase();
    state.pending = [row('a')];
    const failing = { ...db, execute: () => Promise.reject('database is locked') };
    await expect(drainFrom(failing, false)).rejects.toBe('database is locked');
    expect(pushed).toEqual([]);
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
