/** What the filter builder shows for pills, and the entries and options it offers. */
import { filterLabel, type FilterNode, type FilterResolvers, type Pill, type PillKind } from '../../domain/filters';

export interface AddMenuEntry {
  label: string;
  /** A new pill, or null for "New group…". */
  pill: Pill | null;
}

export const ADD_MENU_ENTRIES: readonly AddMenuEntry[] = [
  { label: 'Tag', pill: { kind: 'tag', tagId: '', polarity: 'include' } },
  { label: 'Saved view', pill: { kind: 'view', viewId: '', polarity: 'include' } },
  { label: 'Project', pill: { kind: 'project', projectId: '', polarity: 'include' } },
  { label: 'Domain', pill: { kind: 'domain', domainId: '', polarity: 'include' } },
  { label: 'Date', pill: { kind: 'date', dateType: 'due', predicate: { type: 'today' }, polarity: 'include' } },
  { label: 'Energy', pill: { kind: 'energy', level: 'medium', polarity: 'include' } },
  { label: 'Duration', pill: { kind: 'estimate', value: 30, comparator: 'lte', polarity: 'include' } },
  { label: 'Workflow status', pill: { kind: 'workflow_status', status: 'ready', polarity: 'include' } },
  { label: 'Lifecycle state', pill: { kind: 'lifecycle_state', state: 'active', polarity: 'include' } },
  { label: 'Next action', pill: { kind: 'next_action', polarity: 'include' } },
  { label: 'Has blocker', pill: { kind: 'has_blocker', polarity: 'include' } },
  { label: 'Has waiting-for', pill: { kind: 'has_waiting_for', polarity: 'include' } },
  { label: 'Needs breakdown', pill: { kind: 'has_breakdown', polarity: 'include' } },
  { label: 'Title contains', pill: { kind: 'title_contains', text: '', polarity: 'include' } },
  { label: 'Description contains', pill: { kind: 'description_contains', text: '', polarity: 'include' } },
  { label: 'New group…', pill: null },
];

export interface ValueOption<V extends string = string> {
  value: V;
  label: string;
}

export const ENERGY_OPTIONS: readonly ValueOption<'low' | 'medium' | 'high'>[] = [
  { value: 'low', label: 'low' },
  { value: 'medium', label: 'medium' },
  { value: 'high', label: 'high' },
];

export const WORKFLOW_STATUS_OPTIONS: readonly ValueOption<'ready' | 'not_ready' | 'blocked' | 'waiting'>[] = [
  { value: 'ready', label: 'ready' },
  { value: 'not_ready', label: 'not ready' },
  { value: 'blocked', label: 'blocked' },
  { value: 'waiting', label: 'waiting' },
];

export const LIFECYCLE_STATE_OPTIONS: readonly ValueOption<'active' | 'done' | 'cancelled'>[] = [
  { value: 'active', label: 'active' },
  { value: 'done', label: 'done' },
  { value: 'cancelled', label: 'cancelled' },
];

export const DATE_TYPE_OPTIONS: readonly ValueOption<'due' | 'planned' | 'either'>[] = [
  { value: 'due', label: 'due' },
  { value: 'planned', label: 'planned' },
  { value: 'either', label: 'due or planned' },
];

export type PredicateType = 'today' | 'overdue' | 'no_date' | 'this_week' | 'this_month' | 'within_days' | 'range' | 'specific';

export const PREDICATE_OPTIONS: readonly ValueOption<PredicateType>[] = [
  { value: 'today', label: 'today' },
  { value: 'overdue', label: 'overdue' },
  { value: 'no_date', label: 'no date set' },
  { value: 'this_week', label: 'this week' },
  { value: 'this_month', label: 'this month' },
  { value: 'within_days', label: 'within N days' },
  { value: 'range', label: 'in date range' },
  { value: 'specific', label: 'on specific date' },
];

export type Comparator = 'lte' | 'gte' | 'eq';

const COMPARATOR_SIGNS: Readonly<Record<Comparator, string>> = { lte: '≤', gte: '≥', eq: '=' };

export const COMPARATOR_OPTIONS: readonly ValueOption<Comparator>[] = [
  { value: 'lte', label: '≤ less than or equal' },
  { value: 'gte', label: '≥ greater than or equal' },
  { value: 'eq', label: '= equal to' },
];

/** The kind with its first underscore shown as a blank, as editors and statuses are named. */
export function kindWords(text: string): string {
  return text.replace('_', ' ');
}

/** Pills without a value to choose: they never open an editor. */
export function hasEditor(kind: PillKind): boolean {
  return !['next_action', 'has_blocker', 'has_waiting_for', 'has_breakdown'].includes(kind);
}

function named(prefix: string, resolve: FilterResolvers[keyof FilterResolvers], id: string): string {
  return `${prefix}: ${resolve?.(id) ?? id}`;
}

export function pillChipText(pill: Pill, resolvers: FilterResolvers): string {
  switch (pill.kind) {
    case 'tag':
      return named('Tag', resolvers.tag, pill.tagId);
    case 'view':
      return named('View', resolvers.view, pill.viewId);
    case 'project':
      return named('Project', resolvers.project, pill.projectId);
    case 'domain':
      return named('Domain', resolvers.domain, pill.domainId);
    case 'date': {
      const node: FilterNode = { type: 'pill', pill: { ...pill, polarity: 'include' } };
      return `Date: ${filterLabel(node, resolvers)}`;
    }
    case 'estimate':
      return `${COMPARATOR_SIGNS[pill.comparator ?? 'lte']} ${pill.value} min`;
    case 'workflow_status':
      return kindWords(pill.status);
    default:
      return filterLabel({ type: 'pill', pill: { ...pill, polarity: 'include' } }, resolvers);
  }
}

/** False for a pill that still waits for its tag, saved view, project or domain to be chosen. */
export function hasValue(pill: Pill): boolean {
  switch (pill.kind) {
    case 'tag':
      return pill.tagId !== '';
    case 'view':
      return pill.viewId !== '';
    case 'project':
      return pill.projectId !== '';
    case 'domain':
      return pill.domainId !== '';
    default:
      return true;
  }
}
