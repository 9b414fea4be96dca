import { invoke, isDesktopShell } from '../bridge/invoke';
import { getNow, nowIso } from './clock';
import { analyticsPayload } from './analytics-payload';
import { captureErrorLogOnly } from './error-log';
import { keepAside } from './kept-aside';
import { sendBugReportCommand, SendError, toSendError } from './send-error';

export const OUTBOX_TTL_MS = 1209600000;
export const ANALYTICS_MAX_ENTRIES = 1000;
export const ANALYTICS_MAX_CHARS = 10485760;
export const RETRY_BASE_MS = 1000;
export const RETRY_MAX_MS = 1800000;
export const ANALYTICS_FLUSH_INTERVAL_MS = 45000;
export const OUTBOX_FILE = 'bug-report-outbox.json';

export const REPORT_KINDS = ['bug_report_submitted', 'app_crashed'] as const;
export const OUTBOX_KINDS = [...REPORT_KINDS, 'analytics_event'] as const;
export type OutboxKind = (typeof OUTBOX_KINDS)[number];

export interface OutboxEntry {
  id: string;
  kind: OutboxKind;
  queuedAt: string;
  payload: unknown;
  lastAttemptAt?: string;
}

/** "not-stored": outside the desktop shell, where nothing can be stored. */
export type PersistResult = 'written' | 'failed' | 'not-stored';
/** "dropped": an analytics event captured before analytics was switched off. */
export type EnqueueResult = PersistResult | 'dropped';

export interface OutboxSummary {
  queuedCount: number;
  entries: { id: string; queuedAt: string; lastAttemptAt: string | undefined }[];
}

// The list keeps stored elements it does not understand as they are, so nothing is lost by
// writing it back; only entries of a known kind are ever sent or removed.
let list: Record<string, unknown>[] = [];
let idCounter = 0;
let queue: Promise<unknown> = Promise.resolve();
let loaded = false;
let unreadable: string | null = null;
let reportPass: Promise<void> | null = null;
let attemptCount = 0;
let retryTimer: ReturnType<typeof setTimeout> | null = null;
let rerun = false;
let onlineRegistered = false;
let analyticsTimer: ReturnType<typeof setTimeout> | null = null;
let analyticsFlush: Promise<void> | null = null;
// Grows whenever the waiting analytics events are dropped, so that an event captured before the
// drop but still waiting for the queue is dropped with them.
let analyticsDrops = 0;

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function isReportEntry(item: Record<string, unknown>): item is Record<string, unknown> & OutboxEntry {
  return item.kind === 'bug_report_submitted' || item.kind === 'app_crashed';
}

function isAnalyticsEntry(item: Record<string, unknown>): item is Record<string, unknown> & OutboxEntry {
  return item.kind === 'analytics_event';
}

function hasReportEntries(): boolean {
  return list.some(isReportEntry);
}

function hasAnalyticsEntries(): boolean {
  return list.some(isAnalyticsEntry);
}

export function newOutboxId(): string {
  return `obx-${getNow().getTime()}-${++idCounter}`;
}

/** Runs a task once every task queued before it has settled, whether or not it succeeded. */
export function runInOutboxQueue<T>(task: () => Promise<T>): Promise<T> {
  const run = queue.then(
    () => task(),
    () => task(),
  );
  queue = run.then(
    () => {},
    () => {},
  );
  return run;
}

interface StoredOutbox {
  items: Record<string, unknown>[];
  unreadable: string | null;
}

function parseStoredOutbox(reply: unknown): StoredOutbox {
  if (reply === null || reply === undefined || (typeof reply === 'string' && reply.trim() === '')) {
    return { items: [], unreadable: null };
  }
  let parsed: unknown = reply;
  if (typeof reply === 'string') {
    try {
      parsed = JSON.parse(reply);
    } catch {
      return { items: [], unreadable: reply };
    }
  }
  const text = typeof reply === 'string' ? reply : String(JSON.stringify(reply));
  if (!Array.isArray(parsed)) return { items: [], unreadable: text };
  const items = parsed.filter(isRecord);
  return { items, unreadable: items.length === parsed.length ? null : text };
}

/** The stored list; a missing, empty or unreadable file gives none. */
export async function readOutboxFile(): Promise<Record<string, unknown>[]> {
  try {
    return parseStoredOutbox(await invoke('read_outbox')).items;
  } catch {
    return [];
  }
}

/**
 * Reads the stored list once per page and puts it before anything queued in the meantime, so
 * an early entry never replaces the file. A failed read leaves the outbox unloaded: it is
 * tried again before every write, and no write happens until it succeeds.
 */
async function ensureLoaded(): Promise<boolean> {
  if (loaded) return true;
  // Outside the desktop shell there is no file to lose and no command to read it with.
  if (!isDesktopShell()) return false;
  let stored: StoredOutbox;
  try {
    stored = parseStoredOutbox(await invoke('read_outbox'));
  } catch (error) {
    console.warn(`${OUTBOX_FILE} could not be read; not writing over it:`, error);
    return false;
  }
  if (stored.unreadable !== null) {
    console.warn(`${OUTBOX_FILE} is not a readable outbox; it is kept aside before the next write.`);
  }
  list = [...stored.items, ...list];
  unreadable = stored.unreadable;
  loaded = true;
  return true;
}

async function writeList(): Promise<void> {
  if (!(await ensureLoaded())) throw new Error(`${OUTBOX_FILE} is not loaded`);
  if (unreadable !== null) {
    await keepAside(OUTBOX_FILE, unreadable);
    unreadable = null;
  }
  await invoke('write_outbox', { bytes: JSON.stringify(list) });
}

/** Mirrors the list into the file. */
export async function persistOutbox(): Promise<PersistResult> {
  const desktop = isDesktopShell();
  try {
    await writeList();
    return 'written';
  } catch {
    return desktop ? 'failed' : 'not-stored';
  }
}

function removeItem(item: Record<string, unknown>): void {
  const index = list.indexOf(item);
  if (index >= 0) list.splice(index, 1);
}

function jsonLength(items: readonly unknown[]): number {
  let total = 2 + Math.max(0, items.length - 1);
  for (const item of items) total += JSON.stringify(item).length;
  return total;
}

/** Drops the oldest analytics entries until at most 1000 remain and their text fits the cap. */
export function capAnalyticsEntries(items: Record<string, unknown>[]): void {
  for (;;) {
    const analytics = items
      .filter(isAnalyticsEntry)
      .map((item, order) => ({ item, order, at: String(item.queuedAt) }))
      .sort((a, b) => (a.at < b.at ? -1 : a.at > b.at ? 1 : a.order - b.order));
    if (analytics.length === 0) return;
    if (analytics.length <= ANALYTICS_MAX_ENTRIES && jsonLength(analytics.map((a) => a.item)) <= ANALYTICS_MAX_CHARS) {
      return;
    }
    const oldest = analytics[0]?.item;
    if (oldest) items.splice(items.indexOf(oldest), 1);
  }
}

export interface EnqueueItem {
  kind: OutboxKind;
  payload: unknown;
}

const kinds: ReadonlySet<string> = new Set(OUTBOX_KINDS);

/**
 * Adds an entry and stores the list. A kind outside the vocabulary throws from the call itself.
 * A failed write takes the entry back out and answers "failed".
 */
export function enqueueOutbox(item: EnqueueItem, options: { scheduleFlush?: boolean } = {}): Promise<EnqueueResult> {
  if (!kinds.has(item.kind)) throw new Error(`outbox: out-of-vocabulary entry kind "${String(item.kind)}"`);
  const entry: OutboxEntry = { id: newOutboxId(), kind: item.kind, queuedAt: nowIso(), payload: item.payload };
  const dropsAtCapture = analyticsDrops;
  return (async () => {
    const result = await runInOutboxQueue(async (): Promise<EnqueueResult> => {
      if (entry.kind === 'analytics_event' && analyticsDrops !== dropsAtCapture) return 'dropped';
      await ensureLoaded();
      const stored = entry as unknown as Record<string, unknown>;
      list.push(stored);
      if (isAnalyticsEntry(stored)) capAnalyticsEntries(list);
      const persisted = await persistOutbox();
      if (persisted === 'failed') removeItem(stored);
      return persisted;
    });
    if (result === 'failed' || result === 'dropped') return result;
    if (entry.kind === 'analytics_event') scheduleAnalyticsFlush();
    else if (options.scheduleFlush !== false) flushOutboxSoon();
    return result;
  })();
}

/** Takes an entry out of the list and stores the list. */
export async function removeOutboxEntry(id: string): Promise<void> {
  list = list.filter((item) => item.id !== id);
  await persistOutbox();
}

export function retryDelayMs(attempt: number): number {
  const n = Math.max(1, Math.floor(attempt));
  return Math.min(RETRY_BASE_MS * 2 ** (n - 1), RETRY_MAX_MS);
}

function hasExpired(entry: OutboxEntry): boolean {
  const queuedAt = Date.parse(String(entry.queuedAt));
  return Number.isFinite(queuedAt) && getNow().getTime() - queuedAt > OUTBOX_TTL_MS;
}

// Reports whose dead letter has already been counted as an analytics event in this page.
const counted = new WeakSet<object>();

/**
 * Gives up on an entry: records it and removes it. A dead analytics event is logged without an
 * analytics event of its own; otherwise a service that refuses every event would be sent a
 * new one for each refusal, for ever. A report is counted once, however often recording its
 * dead letter has to be retried.
 */
async function deadLetterEntry(entry: OutboxEntry, reason: 'permanent' | 'ttl', statusCode?: number): Promise<void> {
  const payload = entry.payload;
  const submissionId = isRecord(payload) && typeof payload.submission_id === 'string' ? payload.submission_id : 'unknown';
  const report = {
    type: 'report_dead_lettered',
    featureContext: 'outbox',
    detail: {
      state: { reason, submission_id: submissionId, ...(statusCode !== undefined ? { status_code: statusCode } : {}) },
    },
  } as const;
  const count = entry.kind !== 'analytics_event' && !counted.has(entry);
  if (count) counted.add(entry);
  const logged = captureErrorLogOnly(report);
  if (count) countDeadLetter();
  await logged;
  removeItem(entry as unknown as Record<string, unknown>);
  await persistOutbox();
}

/** Counts a dead report as an error event; best effort, and never awaited from inside a pass. */
function countDeadLetter(): void {
  void analyticsPayload('error_encountered', { error_type: 'report_dead_lettered', feature_context: 'outbox' })
    .then((payload) => (payload ? enqueueOutbox({ kind: 'analytics_event', payload }, { scheduleFlush: false }) : null))
    .catch(() => {});
}

async function settleFailure(entry: OutboxEntry, failure: SendError): Promise<void> {
  const expired = hasExpired(entry);
  if (failure.permanent || expired) {
    try {
      await deadLetterEntry(entry, failure.permanent ? 'permanent' : 'ttl', failure.permanent ? failure.statusCode : undefined);
      return;
    } catch {
      // Kept and marked below, so it is tried again.
    }
  }
  entry.lastAttemptAt = nowIso();
  await persistOutbox();
}

async function reportPassTask(): Promise<void> {
  await ensureLoaded();
  const snapshot = list.filter(isReportEntry);
  for (const entry of snapshot) {
    if (!list.includes(entry)) continue;
    try {
      await sendBugReportCommand(entry.kind, entry.payload);
    } catch (failure) {
      await settleFailure(entry, toSendError(failure));
      continue;
    }
    removeItem(entry);
    await persistOutbox();
  }
}

function runReportPass(): Promise<void> {
  if (reportPass) return reportPass;
  const pass = runInOutboxQueue(reportPassTask)
    .catch((error: unknown) => {
      console.warn('outbox report pass failed:', error);
    })
    .finally(() => {
      if (reportPass === pass) reportPass = null;
    });
  reportPass = pass;
  return pass;
}

function clearRetryTimer(): void {
  if (retryTimer !== null) clearTimeout(retryTimer);
  retryTimer = null;
}

function scheduleReportRetry(): void {
  clearRetryTimer();
  if (!hasReportEntries()) return;
  retryTimer = setTimeout(() => {
    retryTimer = null;
    void runReportCycle();
  }, retryDelayMs(attemptCount));
}

async function runReportCycle(): Promise<void> {
  await runReportPass();
  if (!hasReportEntries()) {
    attemptCount = 0;
    clearRetryTimer();
  } else {
    attemptCount += 1;
    scheduleReportRetry();
  }
  if (rerun) {
    rerun = false;
    if (hasReportEntries()) void runReportCycle();
  }
}

/** Starts a report cycle now, cutting a waiting back-off short. */
export function flushOutboxSoon(): void {
  if (!hasReportEntries()) {
    clearRetryTimer();
    return;
  }
  if (reportPass) {
    rerun = true;
    return;
  }
  attemptCount = 0;
  clearRetryTimer();
  void runReportCycle();
}

async function analyticsPassTask(): Promise<void> {
  await ensureLoaded();
  const snapshot = list.filter(isAnalyticsEntry);
  for (const entry of snapshot) {
    if (!list.includes(entry)) continue;
    const payload = isRecord(entry.payload) ? entry.payload : {};
    try {
      // A stored entry goes as it stands: the host refuses one of the wrong shape, and the refusal settles it.
      await invoke('send_analytics_event', {
        args: {
          event: payload.event as string,
          distinctId: payload.distinct_id as string,
          properties: payload.properties as Record<string, unknown>,
        },
      });
    } catch (failure) {
      await settleFailure(entry, toSendError(failure));
      continue;
    }
    removeItem(entry);
    await persistOutbox();
  }
}

function clearAnalyticsTimer(): void {
  if (analyticsTimer !== null) clearTimeout(analyticsTimer);
  analyticsTimer = null;
}

function armAnalyticsTimer(): void {
  clearAnalyticsTimer();
  analyticsTimer = setTimeout(() => {
    analyticsTimer = null;
    void runAnalyticsFlush();
  }, ANALYTICS_FLUSH_INTERVAL_MS);
}

function runAnalyticsFlush(): Promise<void> {
  if (analyticsFlush) return analyticsFlush;
  const flush = (async () => {
    try {
      await runInOutboxQueue(analyticsPassTask);
    } catch (error) {
      console.warn('outbox analytics pass failed:', error);
    }
    if (hasAnalyticsEntries()) armAnalyticsTimer();
    else clearAnalyticsTimer();
  })().finally(() => {
    if (analyticsFlush === flush) analyticsFlush = null;
  });
  analyticsFlush = flush;
  return flush;
}

/**
 * Drops every analytics event that waits, stored ones included: analytics was switched off.
 * They leave the list at once, so a pass that is sending stops before the next of them.
 */
export function dropAnalyticsEntries(): Promise<void> {
  analyticsDrops += 1;
  clearAnalyticsTimer();
  const waiting = list.length;
  list = list.filter((item) => !isAnalyticsEntry(item));
  let dropped = list.length !== waiting;
  return runInOutboxQueue(async () => {
    if (await ensureLoaded()) {
      const loaded = list.length;
      list = list.filter((item) => !isAnalyticsEntry(item));
      dropped ||= list.length !== loaded;
    }
    if (dropped) await persistOutbox();
  });
}

/** Arms the 45-second analytics pass while events wait; an armed timer is left as it is. */
export function scheduleAnalyticsFlush(): void {
  if (hasAnalyticsEntries() && analyticsTimer === null) armAnalyticsTimer();
}

/** Loads the stored list; called once at start, before the flushes. */
export async function hydrateOutbox(): Promise<void> {
  await runInOutboxQueue(ensureLoaded);
}

export function registerOnlineRetry(): void {
  if (onlineRegistered) return;
  if (typeof window === 'undefined' || typeof window.addEventListener !== 'function') return;
  window.addEventListener('online', flushOutboxSoon);
  onlineRegistered = true;
}

export async function getOutboxSummary(): Promise<OutboxSummary> {
  const reports = list.filter(isReportEntry);
  return {
    queuedCount: reports.length,
    entries: reports.map((entry) => ({ id: entry.id, queuedAt: entry.queuedAt, lastAttemptAt: entry.lastAttemptAt })),
  };
}
