/** Texts and small rules of the bug composer, kept apart from its components. */

export const BUG_CATEGORY_LABELS = [
  { value: 'bug', label: 'Bug' },
  { value: 'question', label: 'Question' },
] as const;
export type BugCategory = (typeof BUG_CATEGORY_LABELS)[number]['value'];

export const DESCRIPTION_SUGGESTED_LENGTH = 2000;
export const DESCRIPTION_COUNTDOWN_FROM = 1800;

export const TASK_DATA_PREVIEW_FIELDS = [
  ['task_id', 'Task id'],
  ['state', 'State'],
  ['routine_task_state', 'Routine state'],
  ['task_type', 'Type'],
  ['is_recurring', 'Recurring'],
  ['is_next_action', 'Next action'],
  ['next_action_set_by', 'Next-action set by'],
  ['is_below_fold', 'Below fold'],
  ['is_progress', 'Progress task'],
  ['is_routine', 'Routine'],
  ['needs_breakdown', 'Needs breakdown'],
  ['archived', 'Archived'],
  ['energy_level', 'Energy level'],
  ['time_estimate', 'Duration'],
  ['has_description', 'Has description'],
  ['has_waiting_for', 'Has waiting-for'],
  ['has_due_date', 'Has due date'],
  ['has_parent', 'Has parent'],
  ['has_blocker', 'Has blocker'],
  ['has_domain', 'Has domain'],
  ['project_id', 'Project id'],
  ['parent_task_id', 'Parent id'],
  ['chain_id', 'Chain id'],
  ['domain_id', 'Domain id'],
  ['tag_count', 'Tag count'],
  ['subtask_count', 'Subtask count'],
  ['blocker_count', 'Blocker count'],
  ['blocker_types', 'Blocker types'],
  ['due_date', 'Due date'],
  ['planned_date', 'Planned date'],
  ['completion_logged_at', 'Completed at'],
  ['created_at', 'Created at'],
  ['updated_at', 'Updated at'],
  ['last_generated_date', 'Last generated'],
  ['recurrence_rule', 'Recurrence'],
] as const;

export const PROJECT_DATA_PREVIEW_FIELDS = [
  ['project_id', 'Project id'],
  ['project_type', 'Type'],
  ['project_status', 'Status'],
  ['is_inbox', 'Inbox'],
  ['include_progress_task', 'Progress task'],
  ['domain_id', 'Domain id'],
  ['has_domain', 'Has domain'],
  ['task_count', 'Task count'],
  ['completed_count', 'Completed count'],
  ['routine_item_count', 'Routine items'],
  ['tag_count', 'Tag count'],
] as const;

export type PreviewFields = readonly (readonly [string, string])[];

export const TASK_TEXT_FIELD_LABELS = [
  'Task name / title',
  'Description / notes',
  'Waiting-for condition',
  'Blocked-by note',
  'Blocked-by / parent / subtask titles',
  'Project name',
  'Domain name',
  'Tag names',
] as const;

export const NO_VALUE = '—';

/** How the preview shows one value. */
export function formatFieldValue(value: unknown): string {
  if (value === undefined || value === null) return NO_VALUE;
  if (typeof value === 'boolean') return value ? 'yes' : 'no';
  if (Array.isArray(value)) return value.length === 0 ? NO_VALUE : value.map((item) => String(item)).join(', ');
  if (typeof value === 'object') return JSON.stringify(value);
  return String(value);
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function present(value: unknown): boolean {
  return value !== undefined && value !== null && value !== '';
}

/** A short reading of a filtered recurrence rule. */
export function summarizeRecurrence(rule: unknown): string {
  if (!isRecord(rule)) return NO_VALUE;
  const parts: string[] = [];
  const { interval, interval_unit: unit } = rule;
  if (typeof interval === 'number' && present(unit)) {
    const unitText = String(unit);
    parts.push(interval === 1 ? `Every ${unitText.replace(/s$/, '')}` : `Every ${interval} ${unitText}`);
  }
  if (present(rule.type)) parts.push(String(rule.type).replaceAll('_', ' '));
  if (present(rule.start_date)) parts.push(`from ${String(rule.start_date)}`);
  if (present(rule.end_date)) parts.push(`until ${String(rule.end_date)}`);
  return parts.length === 0 ? NO_VALUE : parts.join(' · ');
}

/** The fields of a preview list whose value is present, in list order. */
export function presentFields(data: Record<string, unknown>, fields: PreviewFields): (readonly [string, string])[] {
  return fields.filter(([key]) => Object.prototype.hasOwnProperty.call(data, key) && data[key] !== undefined);
}

/** The countdown under the description, or nothing while the text is short. */
export function descriptionCountdown(text: string): string | null {
  const length = text.length;
  if (length < DESCRIPTION_COUNTDOWN_FROM) return null;
  if (length <= DESCRIPTION_SUGGESTED_LENGTH) return `${DESCRIPTION_SUGGESTED_LENGTH - length} characters left`;
  return `${length - DESCRIPTION_SUGGESTED_LENGTH} over the suggested length`;
}

export type ScopeMode = 'context-task' | 'context-project' | 'none' | 'explicit';

export function scopeModeLabel(mode: ScopeMode, pickedTitle?: string | null): string {
  switch (mode) {
    case 'context-task':
      return 'This task';
    case 'context-project':
      return 'This project';
    case 'none':
      return 'Nothing specific';
    case 'explicit':
      return pickedTitle ? pickedTitle : 'Something Else';
  }
}

export type ContextKind = 'task' | 'project' | 'none';

export function contextKindFor(view: string, entityType: string | null): ContextKind {
  if (entityType === 'task') return 'task';
  if (entityType === 'project' || view === 'project' || view === 'inbox') return 'project';
  if (view === 'task') return 'task';
  return 'none';
}

export function availableScopeModes(kind: ContextKind): ScopeMode[] {
  if (kind === 'task') return ['context-task', 'context-project', 'none', 'explicit'];
  if (kind === 'project') return ['context-project', 'none', 'explicit'];
  return ['none', 'explicit'];
}

export function defaultScopeMode(kind: ContextKind): ScopeMode {
  return kind === 'task' ? 'context-task' : kind === 'project' ? 'context-project' : 'none';
}

export interface PickedEntity {
  id: string;
  kind: 'task' | 'project';
  title: string;
}

export interface ReportScope {
  scope: 'this_task' | 'this_project' | 'nothing_specific';
  entityId: string | null;
}

export function reportScopeFor(args: {
  mode: ScopeMode;
  picked: PickedEntity | null;
  kind: ContextKind;
  selectedEntityId: string | null;
  taskProjectId: string | null;
}): ReportScope {
  const { mode, picked } = args;
  if (mode === 'explicit') {
    if (!picked) return { scope: 'nothing_specific', entityId: null };
    return { scope: picked.kind === 'task' ? 'this_task' : 'this_project', entityId: picked.id };
  }
  if (mode === 'none') return { scope: 'nothing_specific', entityId: null };
  if (mode === 'context-task') return { scope: 'this_task', entityId: args.selectedEntityId };
  if (mode === 'context-project') {
    return { scope: 'this_project', entityId: args.kind === 'task' ? args.taskProjectId : args.selectedEntityId };
  }
  return { scope: 'nothing_specific', entityId: null };
}

const SNAPSHOT_VIEWS: Readonly<Record<string, string>> = {
  daily: 'daily_view',
  'whats-active': 'whats_active',
  settings: 'settings',
  task: 'task_grid',
  project: 'task_grid',
  inbox: 'task_grid',
};

export function snapshotViewFor(view: string): string {
  return SNAPSHOT_VIEWS[view] ?? view;
}

/** The category line of a report made on the recovery screen. */
export function recoveryCategoryLabel(viewSnapshot: Record<string, unknown> | undefined): string {
  switch (viewSnapshot?.kind) {
    case 'corruption':
      return 'Database file corrupted';
    case 'backup-failure':
      return "Backup couldn't be saved";
    case 'migration-failure':
      return viewSnapshot.cause === 'migration-crash' ? "Update migration didn't finish" : 'App update failed';
    default:
      return 'Bug report';
  }
}
