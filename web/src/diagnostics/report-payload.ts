import type { ActionTrailEntry } from '../services/action-trail';
import type { DiagnosticLogEntry } from '../services/diagnostic-log';

export const TASK_DATA_FIELDS = [
  'task_id',
  'state',
  'routine_task_state',
  'task_type',
  'is_recurring',
  'is_next_action',
  'next_action_set_by',
  'is_below_fold',
  'is_progress',
  'is_routine',
  'needs_breakdown',
  'archived',
  'energy_level',
  'time_estimate',
  'has_description',
  'has_waiting_for',
  'has_due_date',
  'has_parent',
  'has_blocker',
  'has_domain',
  'project_id',
  'parent_task_id',
  'chain_id',
  'domain_id',
  'tag_ids',
  'tag_count',
  'subtask_ids',
  'subtask_count',
  'blocker_task_ids',
  'blocker_count',
  'blocker_types',
  'created_at',
  'updated_at',
  'last_generated_date',
  'due_date',
  'planned_date',
  'completion_logged_at',
] as const;

export const TASK_TEXT_FIELDS = [
  'title',
  'notes',
  'waiting_condition',
  'blocked_by_note',
  'blocked_by_task_title',
  'parent_title',
  'project_name',
  'domain_name',
  'subtask_titles',
  'tag_names',
] as const;

export const RECURRENCE_SCALAR_FIELDS = [
  'type',
  'interval',
  'interval_unit',
  'count',
  'day_preference',
  'day_of_month',
  'month',
  'day_of_week',
  'ordinal',
  'start_date',
  'end_date',
  'version',
] as const;

export const PROJECT_DATA_FIELDS = [
  'project_id',
  'project_type',
  'project_status',
  'is_inbox',
  'include_progress_task',
  'domain_id',
  'has_domain',
  'task_count',
  'completed_count',
  'routine_item_count',
  'tag_count',
] as const;

export const REPORT_BASELINE_FIELDS = [
  'app_version',
  'commit_sha',
  'build_variant',
  'platform',
  'os_version',
  'local_time',
  'submission_id',
] as const;

export const CRASH_PAYLOAD_FIELDS = [
  ...REPORT_BASELINE_FIELDS,
  'category',
  'action_trail',
  'view_snapshot',
  'diagnostic_log',
  'log_truncated',
  'log_entries_omitted',
] as const;

export const LOG_TRANSPORT_LIMIT = 1500;
export const BUG_REPORT_TIMEOUT_MS = 10000;

export type ReportPlatform = 'windows' | 'macos' | 'linux' | 'ios' | 'android';

/** The first members of every bug report, in this order. */
export interface ReportBaseline {
  app_version: string;
  commit_sha: string;
  build_variant: string;
  platform: ReportPlatform;
  os_version: string;
  local_time: string;
  submission_id: string;
}

export interface ExtensionContext {
  surface?: unknown;
  safe_fields?: unknown;
  fields?: unknown;
}

export type ReportData = Record<string, unknown>;

export interface BugReportPayload extends ReportBaseline {
  category: string;
  description: string;
  action_trail: ActionTrailEntry[];
  view_snapshot: Record<string, unknown>;
  task_data?: ReportData | null;
  project_data?: ReportData | null;
  extension_context?: ExtensionContext | null;
  diagnostic_log?: DiagnosticLogEntry[];
  log_truncated: boolean;
  log_entries_omitted: number;
}

/** A report as its caller prepared it, before the user's description is added. */
export type ReportContext = Omit<BugReportPayload, 'description'>;

export type BugReportOutcome = 'sent' | 'queued' | 'failed';
