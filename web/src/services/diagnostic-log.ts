import { invoke, isDesktopShell } from '../bridge/invoke';
import { nowIso, getNow } from './clock';
import { keepAside, randomUuid } from './kept-aside';
import { keepScalarState, redactMessage, redactStack, REDACTED } from './redaction';

export const ERROR_TYPES = [
  'validation',
  'database',
  'backup',
  'ai',
  'auth',
  'network',
  'render',
  'report_dead_lettered',
  'update',
  'unknown',
] as const;

export const FEATURE_CONTEXTS = [
  'daily_view',
  'task_grid',
  'whats_active',
  'settings',
  'project_detail',
  'tag_management',
  'recurrence',
  'backup_recovery',
  'rich_text',
  'app_shell',
  'outbox',
  'auto_update',
  'unknown',
] as const;

export type ErrorType = (typeof ERROR_TYPES)[number];
export type FeatureContext = (typeof FEATURE_CONTEXTS)[number];

export interface DiagnosticLogEntry {
  id: string;
  session_id: string;
  timestamp: string;
  error_type: string;
  feature_context: string;
  message: string;
  stack?: string;
  state?: Record<string, number | boolean>;
}

export interface DiagnosticLogAdapter {
  supported: boolean;
  read(): Promise<string>;
  write(text: string): Promise<void>;
  /** Saves a stored text that could not be read as a log before it is written over. */
  keepAside?(text: string): Promise<void>;
}

export const DIAGNOSTIC_LOG_MAX_ENTRIES = 2000;
export const DIAGNOSTIC_LOG_MAX_BYTES = 2000000;
export const DIAGNOSTIC_LOG_FILE = 'diagnostic-log.json';
const STAND_BY_SESSION = 'uninitialized';

/** The save that waits for the one under way; every append made meanwhile is saved by it. */
interface PendingSave {
  done: Promise<void>;
  /** Starts it now; later calls do nothing. */
  start(): void;
}

interface LogState {
  adapter: DiagnosticLogAdapter;
  sessionId: string;
  maxEntries: number;
  maxBytes: number;
  entries: DiagnosticLogEntry[];
  /** UTF-8 bytes of the entries' own texts, summed, so the byte limit needs no serialising. */
  entryBytes: number;
  /** The stored text that was not a readable log, until it has been kept aside. */
  unreadable: string | null;
  keepingAside: Promise<void> | null;
  saving: Promise<void> | null;
  pendingSave: PendingSave | null;
}

let state: LogState | null = null;
let idCounter = 0;

const noSave: DiagnosticLogAdapter = {
  supported: false,
  read: () => Promise.resolve(''),
  write: () => Promise.resolve(),
};

function standBy(): LogState {
  return {
    adapter: noSave,
    sessionId: STAND_BY_SESSION,
    maxEntries: DIAGNOSTIC_LOG_MAX_ENTRIES,
    maxBytes: DIAGNOSTIC_LOG_MAX_BYTES,
    entries: [],
    entryBytes: 0,
    unreadable: null,
    keepingAside: null,
    saving: null,
    pendingSave: null,
  };
}

function newEntryId(): string {
  return randomUuid() ?? `diag-${getNow().getTime()}-${++idCounter}`;
}

/** This run's id for the log. */
export function newSessionId(): string {
  return randomUuid() ?? `s-${getNow().getTime()}`;
}

const encoder = new TextEncoder();
const entryBytes = new WeakMap<object, number>();

function bytesOf(entry: DiagnosticLogEntry): number {
  let size = entryBytes.get(entry);
  if (size === undefined) {
    size = encoder.encode(JSON.stringify(entry)).length;
    entryBytes.set(entry, size);
  }
  return size;
}

/** Bytes of the saved text: "[" + the entries joined by "," + "]". */
function textBytes(log: LogState): number {
  return 2 + Math.max(0, log.entries.length - 1) + log.entryBytes;
}

function dropOldest(log: LogState): void {
  const dropped = log.entries.shift();
  if (dropped) log.entryBytes -= bytesOf(dropped);
}

/**
 * Drops the oldest entries beyond the entry limit, then while the saved text would exceed the
 * byte limit (one entry always stays).
 */
function trimDiagnosticLog(log: LogState): void {
  while (log.entries.length > log.maxEntries) dropOldest(log);
  while (log.entries.length > 1 && textBytes(log) > log.maxBytes) dropOldest(log);
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function redactStored(element: Record<string, unknown>): DiagnosticLogEntry {
  const entry: Record<string, unknown> = { ...element };
  entry.message = typeof element.message === 'string' ? redactMessage(element.message) : '';
  if ('stack' in element) {
    entry.stack = typeof element.stack === 'string' ? redactStack(element.stack) : REDACTED;
  }
  if ('state' in element) {
    const kept = keepScalarState(element.state);
    if (kept === undefined) delete entry.state;
    else entry.state = kept;
  }
  return entry as unknown as DiagnosticLogEntry;
}

interface StoredLog {
  entries: DiagnosticLogEntry[];
  /** The text itself when it held something that is not a list of entries. */
  unreadable: string | null;
}

function readStoredLog(text: string): StoredLog {
  if (text.trim() === '') return { entries: [], unreadable: null };
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return { entries: [], unreadable: text };
  }
  if (!Array.isArray(parsed)) return { entries: [], unreadable: text };
  const objects = parsed.filter(isRecord);
  return {
    entries: objects.map(redactStored),
    unreadable: objects.length === parsed.length ? null : text,
  };
}

/** The entries of a stored text, redacted again; anything but a JSON array gives none. */
export function parseStoredDiagnosticLog(text: string): DiagnosticLogEntry[] {
  return readStoredLog(text).entries;
}

export interface InitDiagnosticLogOptions {
  adapter: DiagnosticLogAdapter;
  sessionId: string;
  maxEntries: number;
  maxBytes: number;
}

/**
 * Loads the stored log and makes it the page's log. A failed read throws and leaves the state
 * as it was, so the run keeps recording into the stand-by log, which is never saved.
 */
export async function initDiagnosticLog(options: InitDiagnosticLogOptions): Promise<void> {
  const stored = options.adapter.supported
    ? readStoredLog(await options.adapter.read())
    : { entries: [], unreadable: null };
  if (stored.unreadable !== null) {
    console.warn(`${DIAGNOSTIC_LOG_FILE} is not a readable log; it is kept aside before the next save.`);
  }
  state = {
    adapter: options.adapter,
    sessionId: options.sessionId,
    maxEntries: options.maxEntries,
    maxBytes: options.maxBytes,
    entries: stored.entries,
    entryBytes: stored.entries.reduce((sum, entry) => sum + bytesOf(entry), 0),
    unreadable: stored.unreadable,
    keepingAside: null,
    saving: null,
    pendingSave: null,
  };
  if (options.adapter.supported) savePendingWhenPageHides();
}

function keepUnreadableAside(log: LogState): Promise<void> {
  if (log.unreadable === null) return Promise.resolve();
  if (log.keepingAside) return log.keepingAside;
  const text = log.unreadable;
  const attempt = (async () => {
    if (!log.adapter.keepAside) throw new Error(`${DIAGNOSTIC_LOG_FILE} cannot be kept aside; not saving over it`);
    await log.adapter.keepAside(text);
    log.unreadable = null;
  })();
  log.keepingAside = attempt;
  // A failed attempt is tried again by the next save.
  attempt.then(
    () => {},
    () => {
      if (log.keepingAside === attempt) log.keepingAside = null;
    },
  );
  return attempt;
}

async function saveLog(log: LogState): Promise<void> {
  const text = JSON.stringify(log.entries);
  // Without a text to keep aside the write goes out in this very turn, as a page that is being
  // left needs.
  if (log.unreadable !== null) await keepUnreadableAside(log);
  await log.adapter.write(text);
}

function startSave(log: LogState): Promise<void> {
  const run = saveLog(log);
  log.saving = run;
  const settle = () => {
    if (log.saving === run) log.saving = null;
  };
  run.then(settle, settle);
  return run;
}

/**
 * A burst of appends costs one save, not one each: the first starts a save at the end of the
 * current task, and the appends made while a save is under way wait for it and go out together
 * in the next one. Each append's promise settles with the save that carried its entry.
 */
function scheduleSave(log: LogState): Promise<void> {
  if (log.pendingSave) return log.pendingSave.done;
  let started = false;
  let resolveDone: () => void = () => {};
  let rejectDone: (error: unknown) => void = () => {};
  const done = new Promise<void>((resolve, reject) => {
    resolveDone = resolve;
    rejectDone = reject;
  });
  const pending: PendingSave = {
    done,
    start() {
      if (started) return;
      started = true;
      if (log.pendingSave === pending) log.pendingSave = null;
      startSave(log).then(resolveDone, rejectDone);
    },
  };
  log.pendingSave = pending;
  const before = log.saving ?? Promise.resolve();
  before.then(pending.start, pending.start);
  return done;
}

/**
 * Saves what waits at once, without waiting for a save under way (the host runs the writes in
 * the order they arrive, so the later, fuller text wins). For the page going away.
 */
export function flushDiagnosticLog(): Promise<void> {
  const log = state;
  if (!log || !log.adapter.supported) return Promise.resolve();
  const pending = log.pendingSave;
  if (!pending) return log.saving ?? Promise.resolve();
  pending.start();
  return pending.done;
}

let pageHideRegistered = false;

function savePendingWhenPageHides(): void {
  if (pageHideRegistered || typeof window === 'undefined' || typeof window.addEventListener !== 'function') return;
  pageHideRegistered = true;
  window.addEventListener('pagehide', () => {
    // The page is going away; the log keeps what it saved last.
    flushDiagnosticLog().catch(() => {});
  });
}

export interface DiagnosticLogInput {
  timestamp?: string;
  error_type: string;
  feature_context: string;
  message?: string;
  stack?: string;
  state?: Record<string, unknown> | null;
}

/** Adds one redacted entry and saves the whole list; completes when the entry has been saved. */
export function appendDiagnosticLog(input: DiagnosticLogInput): Promise<void> {
  const log = (state ??= standBy());
  const entry: DiagnosticLogEntry = {
    id: newEntryId(),
    session_id: log.sessionId,
    timestamp: input.timestamp ?? nowIso(),
    error_type: input.error_type,
    feature_context: input.feature_context,
    message: redactMessage(input.message === undefined ? '' : String(input.message)),
  };
  if (input.stack !== undefined) {
    entry.stack = typeof input.stack === 'string' ? redactStack(input.stack) : REDACTED;
  }
  const kept = keepScalarState(input.state);
  if (kept !== undefined) entry.state = kept;
  log.entries.push(entry);
  log.entryBytes += bytesOf(entry);
  trimDiagnosticLog(log);
  return log.adapter.supported ? scheduleSave(log) : Promise.resolve();
}

function currentSession(): DiagnosticLogEntry[] {
  if (!state) return [];
  const sessionId = state.sessionId;
  return state.entries.filter((entry) => entry.session_id === sessionId);
}

export function readCurrentSessionSync(): DiagnosticLogEntry[] {
  return currentSession();
}

export function readSessionDiagnosticLog(): Promise<DiagnosticLogEntry[]> {
  return Promise.resolve(currentSession());
}

export function readFullDiagnosticLog(): Promise<DiagnosticLogEntry[]> {
  return Promise.resolve(state ? [...state.entries] : []);
}

export function createDiagnosticLogAdapter(): DiagnosticLogAdapter {
  if (!isDesktopShell()) return { ...noSave };
  return {
    supported: true,
    async read() {
      const text = await invoke('read_diagnostic_log');
      return text ?? '';
    },
    async write(text) {
      await invoke('write_diagnostic_log', { bytes: text });
    },
    keepAside: (text) => keepAside(DIAGNOSTIC_LOG_FILE, text),
  };
}
