/**
 * The poll that notices the AI tool server's work: the database's data version, the AI app's
 * last contact, and the undo records the server leaves in pending_external_undo.
 */
import type { Database, Operation, UndoEntry } from '../data';
import { captureAnalyticsEvent } from '../services/analytics';
import { keepAside } from '../services/kept-aside';
import { isUndoReplaying, undoStore } from '../domain/undo-store';
import { triggerRefresh } from '../shell/notices/refresh-store';

export const SYNC_POLL_INTERVAL_MS = 3000;
export const GESTURE_HOLD_MAX_MS = 4000;

type PollDatabase = Pick<Database, 'select' | 'execute'>;

export interface PendingExternalUndoRow {
  id: string;
  entry_type: string;
  label: string;
  reverse_ops: string;
  forward_ops: string;
  toast_class: string;
  entity_type: string;
  entity_id: string;
  created_at: string;
}

/** What one read found: the usable entries and the ids of every row it read, unusable ones too. */
export interface PendingRead {
  entries: UndoEntry[];
  readIds: string[];
}

function toEntry(row: PendingExternalUndoRow): UndoEntry {
  return {
    id: row.id,
    type: row.entry_type as UndoEntry['type'],
    label: row.label,
    reverseOps: JSON.parse(row.reverse_ops) as Operation[],
    forwardOps: JSON.parse(row.forward_ops) as Operation[],
    timestamp: new Date(row.created_at).getTime(),
    entityType: row.entity_type,
    entityId: row.entity_id,
    toastClass: row.toast_class as UndoEntry['toastClass'],
  };
}

/**
 * A row whose operations are not JSON can never be undone; it is kept aside and removed with the
 * others, so it does not hold back the rows behind it on every tick.
 */
function setAside(row: PendingExternalUndoRow, error: unknown): void {
  console.warn('pending external undo row set aside:', row.id, error);
  // The row is already logged above; keeping a copy aside is the best effort it can be.
  keepAside('pending_external_undo', JSON.stringify(row)).catch(() => {});
}

export async function readPendingExternalUndo(db: PollDatabase): Promise<PendingRead> {
  const rows = await db.select<PendingExternalUndoRow & Record<string, unknown>>('sync.select_pending_external_undo');
  const entries: UndoEntry[] = [];
  for (const row of rows) {
    try {
      entries.push(toEntry(row));
    } catch (error) {
      setAside(row, error);
    }
  }
  return { entries, readIds: rows.map((row) => row.id) };
}

/** Removes exactly the rows a read returned; rows written since stay for the next read. */
export async function deletePendingExternalUndo(db: PollDatabase, ids: readonly string[]): Promise<void> {
  if (ids.length === 0) return;
  await db.execute('sync.delete_pending_external_undo_by_ids', [...ids]);
}

export async function readPendingExternalUndoRows(
  db: PollDatabase,
  { andDelete = false }: { andDelete?: boolean } = {},
): Promise<UndoEntry[]> {
  const read = await readPendingExternalUndo(db);
  if (andDelete) await deletePendingExternalUndo(db, read.readIds);
  return read.entries;
}

export interface DrainOptions {
  readRows(): Promise<PendingRead>;
  deleteRows(ids: readonly string[]): Promise<void>;
  suppressToast: boolean;
}

let draining = false;

/**
 * Moves the pending records onto the undo stack, oldest first. Skipped (count 0) while another
 * drain runs and while an undo or redo is under way, so the same rows are never pushed twice and
 * never land in the middle of a replay; the next tick tries again.
 */
export async function drainPendingExternalUndo({ readRows, deleteRows, suppressToast }: DrainOptions): Promise<{
  drainedCount: number;
}> {
  if (draining || isUndoReplaying()) return { drainedCount: 0 };
  draining = true;
  try {
    const { entries, readIds } = await readRows();
    if (readIds.length === 0) return { drainedCount: 0 };
    await deleteRows(readIds);
    const undo = undoStore;
    for (const entry of entries) undo.push(entry, { suppressToast, undoInOrder: true });
    return { drainedCount: entries.length };
  } finally {
    draining = false;
  }
}

export function shouldPollDataVersion({
  flagValue,
  readDataVersion,
}: {
  flagValue: number;
  readDataVersion: () => Promise<void>;
}): Promise<boolean> {
  if (flagValue === 0) return Promise.resolve(false);
  return readDataVersion().then(() => true);
}

export function shouldReportMcpUsage({
  lastKnownContactAt,
  observedContactAt,
  alreadyReportedThisSession,
}: {
  lastKnownContactAt: string | null;
  observedContactAt: string | null;
  alreadyReportedThisSession: boolean;
}): boolean {
  if (alreadyReportedThisSession || lastKnownContactAt === null || observedContactAt === null) return false;
  return lastKnownContactAt !== observedContactAt;
}

export interface GestureHold {
  onPointerDown(): void;
  onPointerUp(): void;
  trigger(): void;
}

/** Holds a refresh while a pointer is down, at most GESTURE_HOLD_MAX_MS after the last press. */
export function createGestureHold(fire: () => void): GestureHold {
  let held = false;
  let pending = false;
  let timer: ReturnType<typeof setTimeout> | null = null;
  const release = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
    held = false;
    if (pending) {
      pending = false;
      fire();
    }
  };
  return {
    onPointerDown() {
      held = true;
      pending = false;
      if (timer !== null) clearTimeout(timer);
      timer = setTimeout(release, GESTURE_HOLD_MAX_MS);
    },
    onPointerUp: release,
    trigger() {
      if (held) pending = true;
      else fire();
    },
  };
}

export interface SyncPollHandle {
  stop(): void;
  pause(): void;
  resume(): void;
}

let activeSyncPoll: SyncPollHandle | null = null;

export function drainFrom(db: PollDatabase, suppressToast: boolean): Promise<{ drainedCount: number }> {
  return drainPendingExternalUndo({
    readRows: () => readPendingExternalUndo(db),
    deleteRows: (ids) => deletePendingExternalUndo(db, ids),
    suppressToast,
  });
}

export function startSyncPoll(getDb: () => PollDatabase): SyncPollHandle {
  let lastVersion: number | null = null;
  let lastContact: string | null = null;
  let reportedThisSession = false;
  let stopped = false;
  let paused = false;
  let interval: ReturnType<typeof setInterval> | null = null;

  const hold = createGestureHold(triggerRefresh);
  const onPointerDown = () => hold.onPointerDown();
  const onPointerUp = () => hold.onPointerUp();
  const hasWindow = typeof window !== 'undefined';
  if (hasWindow) {
    window.addEventListener('pointerdown', onPointerDown);
    window.addEventListener('pointerup', onPointerUp);
  }

  const tick = async () => {
    if (stopped) return;
    try {
      const db = getDb();
      const rows = await db.select<{ ai_access_enabled?: unknown; ai_last_contact_at?: unknown }>(
        'sync.select_ai_access_enabled',
      );
      if (stopped || paused) return;
      const first = rows[0];
      const flag = first?.ai_access_enabled === 1 ? 1 : 0;
      const contact = typeof first?.ai_last_contact_at === 'string' ? first.ai_last_contact_at : null;
      let version: number | null = null;
      const on = await shouldPollDataVersion({
        flagValue: flag,
        readDataVersion: async () => {
          const versions = await db.select<{ data_version?: unknown }>('sync.select_data_version');
          const value = versions[0]?.data_version;
          version = typeof value === 'number' ? value : null;
        },
      });
      if (!on) return;
      if (shouldReportMcpUsage({ lastKnownContactAt: lastContact, observedContactAt: contact, alreadyReportedThisSession: reportedThisSession })) {
        reportedThisSession = true;
        void captureAnalyticsEvent('ai_mcp_used', {});
      }
      lastContact = contact;
      if (lastVersion !== null && version !== null && lastVersion !== version) hold.trigger();
      lastVersion = version;
      await drainFrom(db, false);
    } catch (error) {
      console.warn('sync poll tick failed:', error);
    }
  };

  const startInterval = () => {
    interval = setInterval(() => void tick(), SYNC_POLL_INTERVAL_MS);
  };
  const stopInterval = () => {
    if (interval !== null) clearInterval(interval);
    interval = null;
  };

  const handle: SyncPollHandle = {
    stop() {
      stopped = true;
      stopInterval();
      if (hasWindow) {
        window.removeEventListener('pointerdown', onPointerDown);
        window.removeEventListener('pointerup', onPointerUp);
      }
      if (activeSyncPoll === handle) activeSyncPoll = null;
    },
    pause() {
      paused = true;
      stopInterval();
    },
    resume() {
      paused = false;
      if (!stopped && interval === null) startInterval();
    },
  };
  startInterval();
  activeSyncPoll = handle;
  return handle;
}

export function pauseSyncPoll(): void {
  activeSyncPoll?.pause();
}

export function resumeSyncPoll(): void {
  activeSyncPoll?.resume();
}
