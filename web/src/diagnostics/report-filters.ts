/**
 * What of a report may leave the machine: structural facts only. The native sender filters
 * again with its own allow-lists; both are held to one table of cases.
 */
import type { DiagnosticLogEntry } from '../services/diagnostic-log';
import {
  CRASH_PAYLOAD_FIELDS,
  LOG_TRANSPORT_LIMIT,
  PROJECT_DATA_FIELDS,
  RECURRENCE_SCALAR_FIELDS,
  TASK_DATA_FIELDS,
  TASK_TEXT_FIELDS,
  type BugReportPayload,
  type ReportData,
} from './report-payload';

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function owns(object: object, key: string): boolean {
  return Object.prototype.hasOwnProperty.call(object, key);
}

function isScalar(value: unknown): boolean {
  return value === null || typeof value === 'string' || typeof value === 'number';
}

function numbersOf(list: unknown[]): number[] {
  return list.filter((item): item is number => typeof item === 'number');
}

function rebuildItems(list: unknown[], keep: (item: Record<string, unknown>) => Record<string, unknown>) {
  return list.map((item) => (isRecord(item) ? keep(item) : {}));
}

/** The numeric shape of a recurrence rule; anything but an object gives nothing. */
export function filterRecurrenceRule(rule: unknown): Record<string, unknown> | undefined {
  if (!isRecord(rule)) return undefined;
  const out: Record<string, unknown> = {};
  for (const key of RECURRENCE_SCALAR_FIELDS) {
    if (owns(rule, key) && isScalar(rule[key])) out[key] = rule[key];
  }
  for (const key of ['days_of_week', 'days_of_month'] as const) {
    const list = rule[key];
    if (Array.isArray(list)) out[key] = numbersOf(list);
  }
  if (Array.isArray(rule.ordinals)) {
    out.ordinals = rebuildItems(rule.ordinals, (item) => ({
      ...(typeof item.ordinal === 'string' ? { ordinal: item.ordinal } : {}),
      ...(typeof item.day_of_week === 'number' ? { day_of_week: item.day_of_week } : {}),
    }));
  }
  if (Array.isArray(rule.anchors)) {
    out.anchors = rebuildItems(rule.anchors, (item) => ({
      ...(typeof item.month === 'number' ? { month: item.month } : {}),
      ...(typeof item.day_of_month === 'number' ? { day_of_month: item.day_of_month } : {}),
    }));
  }
  return out;
}

function pickFields(data: Record<string, unknown>, fields: readonly string[]): ReportData {
  const out: ReportData = {};
  for (const key of fields) {
    if (owns(data, key) && data[key] !== undefined) out[key] = data[key];
  }
  return out;
}

export function filterTaskData(task: unknown): ReportData {
  const data = isRecord(task) ? task : {};
  const out = pickFields(data, TASK_DATA_FIELDS);
  if (owns(data, 'recurrence_rule')) {
    const rule = filterRecurrenceRule(data.recurrence_rule);
    if (rule !== undefined) out.recurrence_rule = rule;
  }
  for (const key of TASK_TEXT_FIELDS) delete out[key];
  return out;
}

export function filterProjectData(project: unknown): ReportData {
  const out = pickFields(isRecord(project) ? project : {}, PROJECT_DATA_FIELDS);
  delete out.project_name;
  delete out.domain_name;
  return out;
}

const SLUG = /^[a-z0-9][a-z0-9_-]{0,63}$/;
const ISO_DATE = /^\d{4}-\d{2}-\d{2}(?:[T ]\d{2}:\d{2}(?::\d{2}(?:\.\d+)?)?(?:Z|[+-]\d{2}:?\d{2})?)?$/;

function safeValue(value: unknown): { keep: boolean; value?: unknown } {
  if (value === null || typeof value === 'number' || typeof value === 'boolean') return { keep: true, value };
  if (Array.isArray(value)) return { keep: true, value: numbersOf(value) };
  if (typeof value === 'string' && (SLUG.test(value) || ISO_DATE.test(value))) return { keep: true, value };
  return { keep: false };
}

export function filterExtensionContext(context: unknown): { surface: string; fields: Record<string, unknown> } {
  const data = isRecord(context) ? context : {};
  const fields: Record<string, unknown> = {};
  const given = isRecord(data.fields) ? data.fields : null;
  const names = Array.isArray(data.safe_fields) ? data.safe_fields.filter((n): n is string => typeof n === 'string') : [];
  if (given) {
    for (const name of names) {
      if (!owns(given, name)) continue;
      const checked = safeValue(given[name]);
      if (checked.keep) fields[name] = checked.value;
    }
  }
  return { surface: typeof data.surface === 'string' ? data.surface : '', fields };
}

function present(value: unknown): boolean {
  return value !== undefined && value !== null;
}

export function sanitizeReportPayload<P extends Partial<BugReportPayload>>(payload: P): P {
  if (!present(payload.task_data) && !present(payload.project_data) && !present(payload.extension_context)) {
    return payload;
  }
  const copy: Record<string, unknown> = { ...payload };
  if (present(payload.task_data)) copy.task_data = filterTaskData(payload.task_data);
  if (present(payload.project_data)) copy.project_data = filterProjectData(payload.project_data);
  if (present(payload.extension_context)) copy.extension_context = filterExtensionContext(payload.extension_context);
  return copy as P;
}

/** A crash report carries build facts, trail, snapshot and log; never the user's words. */
export function buildCrashPayload(payload: Record<string, unknown>): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const key of CRASH_PAYLOAD_FIELDS) {
    if (owns(payload, key) && payload[key] !== undefined) out[key] = payload[key];
  }
  if (present(payload.task_data)) out.task_data = filterTaskData(payload.task_data);
  if (present(payload.project_data)) out.project_data = filterProjectData(payload.project_data);
  return out;
}

export const LOG_TRUNCATION_MARKER_ID = 'log-truncation-marker';

/** Keeps the newest 1500 log entries and says how many were left out. */
export function truncateLogForTransport<P extends Partial<BugReportPayload>>(payload: P): P {
  const log = payload.diagnostic_log;
  if (!log || log.length <= LOG_TRANSPORT_LIMIT) return payload;
  const omitted = log.length - LOG_TRANSPORT_LIMIT;
  const kept = log.slice(log.length - LOG_TRANSPORT_LIMIT);
  const last = kept[kept.length - 1];
  const marker: DiagnosticLogEntry = {
    id: LOG_TRUNCATION_MARKER_ID,
    timestamp: last?.timestamp ?? '',
    session_id: last?.session_id ?? '',
    error_type: 'unknown',
    feature_context: 'unknown',
    message: `[log truncated for transport — ${omitted} more entries omitted]`,
  };
  return { ...payload, diagnostic_log: [...kept, marker], log_truncated: true, log_entries_omitted: omitted };
}
