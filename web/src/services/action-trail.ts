import { nowIso } from './clock';

export const ACTION_TRAIL_LABELS = [
  'opened_daily_view',
  'opened_task_grid',
  'opened_whats_active',
  'opened_settings',
  'opened_project_detail',
  'opened_task_detail',
  'toggled_column_picker',
  'toggled_sidebar',
  'created_task',
  'completed_task',
  'deleted_task',
  'edited_task',
  'moved_task',
  'applied_filter',
  'cleared_filter',
  'changed_sort',
  'opened_command_palette',
  'navigated_back',
  'navigated_forward',
  'opened_bug_reporter',
  'skipped_task',
  'forgot_task',
  'opened_planning',
  'opened_routine_detail',
  'opened_tag_management',
  'opened_filter_management',
  'opened_filter_new',
] as const;

export type ActionTrailLabel = (typeof ACTION_TRAIL_LABELS)[number];

export interface ActionTrailEntry {
  label: ActionTrailLabel;
  at: string;
}

export const ACTION_TRAIL_LIMIT = 20;

const labels: ReadonlySet<string> = new Set(ACTION_TRAIL_LABELS);
let trail: ActionTrailEntry[] = [];

export function isActionTrailLabel(value: unknown): value is ActionTrailLabel {
  return typeof value === 'string' && labels.has(value);
}

/**
 * Appends one of the fixed labels to the trail. Anything else is a programming error, and
 * refusing it keeps free text out of bug reports.
 */
export function recordAction(label: ActionTrailLabel): void {
  if (!isActionTrailLabel(label)) {
    throw new Error(`action-trail: out-of-vocabulary action label "${String(label)}"`);
  }
  trail.push({ label, at: nowIso() });
  if (trail.length > ACTION_TRAIL_LIMIT) trail = trail.slice(trail.length - ACTION_TRAIL_LIMIT);
}

/** The current entries, oldest first, as a list of its own. */
export function getActionTrail(): ActionTrailEntry[] {
  return trail.map((entry) => ({ ...entry }));
}

export function clearActionTrail(): void {
  trail = [];
}
