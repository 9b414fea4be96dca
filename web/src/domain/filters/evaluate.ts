/** Evaluation of a filter document against tasks. */
import { getNow } from '../../services/clock';
import { dayNumberOf, daysInMonth, formatDay, LAST_WRITABLE_DAY, localDayNumber, weekdayOf, calendarDayOf } from '../calendar';
import type { VisibleTask } from '../task-record';
import type { DatePredicate, FilterDocument, FilterGroup, FilterNode, Pill } from './document';

export const DEFAULT_MAX_DEPTH = 32;

/** What evaluation looks at of one task. */
export interface FilterTask {
  id: string;
  title: string;
  description: string | null;
  project_id: string;
  project_domain_id: string | null;
  state: string | null;
  archived: boolean;
  is_next_action: boolean;
  energy_level: string | null;
  time_estimate: number | null;
  waiting_for: string | null;
  needs_breakdown: boolean;
  has_blocker: boolean;
  tag_ids: ReadonlySet<string>;
  due_date: string | null;
  planned_date: string | null;
}

/** A task row as the filter reads return it: the visible task plus three joined columns. */
export type FilterSourceRow = VisibleTask & {
  project_domain_id: string | null;
  /** The ids of its live tags joined by ",". */
  tag_ids_csv: string | null;
  has_blocker_flag: number;
};

export function toFilterTask(row: FilterSourceRow): FilterTask {
  return {
    id: row.id,
    title: row.title,
    description: row.description,
    project_id: row.project_id,
    project_domain_id: row.project_domain_id,
    state: row.state,
    archived: row.archived === 1,
    is_next_action: row.is_next_action === 1,
    energy_level: row.energy_level,
    time_estimate: row.time_estimate,
    waiting_for: row.waiting_for,
    needs_breakdown: row.needs_breakdown === 1,
    has_blocker: row.has_blocker_flag === 1,
    tag_ids: new Set(row.tag_ids_csv ? row.tag_ids_csv.split(',') : []),
    due_date: row.due_date,
    planned_date: row.planned_date,
  };
}

/** The ids that exist, by kind; an absent set means no reference of that kind is checked. */
export interface ExistingIds {
  existingTagIds?: ReadonlySet<string> | undefined;
  existingProjectIds?: ReadonlySet<string> | undefined;
  existingDomainIds?: ReadonlySet<string> | undefined;
  existingViewIds?: ReadonlySet<string> | undefined;
}

export interface EvaluateOptions extends ExistingIds {
  now?: Date;
  savedViews?: ReadonlyMap<string, FilterDocument>;
  maxDepth?: number;
}

type Predicate = (task: FilterTask) => boolean;

const always: Predicate = () => true;
const never: Predicate = () => false;

function neutral(group: FilterGroup): Predicate {
  return group.combinator === 'AND' ? always : never;
}

/** A pill that names a tag, project, domain or view that no longer exists. */
export function isBrokenPill(pill: Pill, existing: ExistingIds): boolean {
  switch (pill.kind) {
    case 'tag':
      return existing.existingTagIds !== undefined && !existing.existingTagIds.has(pill.tagId);
    case 'project':
      return existing.existingProjectIds !== undefined && !existing.existingProjectIds.has(pill.projectId);
    case 'domain':
      return existing.existingDomainIds !== undefined && !existing.existingDomainIds.has(pill.domainId);
    case 'view':
      return existing.existingViewIds !== undefined && !existing.existingViewIds.has(pill.viewId);
    default:
      return false;
  }
}

interface Days {
  today: string;
  weekStart: string;
  weekEnd: string;
  monthStart: string;
  monthEnd: string;
  todayNumber: number;
}

function daysAround(now: Date): Days {
  const todayNumber = localDayNumber(now) ?? Number.NaN;
  const weekStartNumber = todayNumber - ((weekdayOf(todayNumber) + 6) % 7);
  const { year, month } = calendarDayOf(todayNumber);
  const monthStartNumber = dayNumberOf(year, month, 1);
  return {
    today: formatDay(todayNumber),
    weekStart: formatDay(weekStartNumber),
    weekEnd: formatDay(weekStartNumber + 6),
    monthStart: formatDay(monthStartNumber),
    monthEnd: formatDay(monthStartNumber + daysInMonth(year, month) - 1),
    todayNumber,
  };
}

function dateTest(predicate: DatePredicate, days: Days): (date: string | null) => boolean {
  const between = (from: string, to: string) => (date: string | null) => date !== null && date >= from && date <= to;
  switch (predicate.type) {
    case 'no_date':
      return (date) => date === null;
    case 'today':
      return (date) => date === days.today;
    case 'overdue':
      return (date) => date !== null && date < days.today;
    case 'this_week':
      return between(days.weekStart, days.weekEnd);
    case 'this_month':
      return between(days.monthStart, days.monthEnd);
    case 'within_days':
      return between(days.today, formatDay(Math.min(days.todayNumber + predicate.days, LAST_WRITABLE_DAY)));
    case 'range':
      return between(predicate.from, predicate.to);
    case 'specific':
      return (date) => date === predicate.date;
  }
}

const DONE_STATES = new Set(['completed', 'skipped', 'forgot']);

function containsText(value: string | null, text: string): boolean {
  return text === '' || (value ?? '').toLowerCase().includes(text.toLowerCase());
}

/**
 * A filter is compiled once for many tasks. A view reached at the same depth compiles once and
 * answers each task once, so view references that fan out cost no more than their pills.
 */
interface Compiler {
  existing: ExistingIds;
  days: Days;
  maxDepth: number;
  savedViews: ReadonlyMap<string, FilterDocument>;
  views: Map<string, Predicate>;
}

function compileGroup(compiler: Compiler, group: FilterGroup, depth: number): Predicate {
  if (depth >= compiler.maxDepth) return neutral(group);
  const children = group.children
    .filter((child) => child.type === 'group' || !isBrokenPill(child.pill, compiler.existing))
    .map((child) => compileNode(compiler, child, depth + 1));
  let test: Predicate;
  if (children.length === 0) test = neutral(group);
  else if (group.combinator === 'AND') test = (task) => children.every((child) => child(task));
  else test = (task) => children.some((child) => child(task));
  return group.polarity === 'exclude' ? (task) => !test(task) : test;
}

function compileNode(compiler: Compiler, node: FilterNode, depth: number): Predicate {
  if (node.type === 'group') return compileGroup(compiler, node, depth);
  const test = compilePill(compiler, node.pill, depth);
  return node.pill.polarity === 'exclude' ? (task) => !test(task) : test;
}

function compileView(compiler: Compiler, viewId: string, depth: number): Predicate {
  const document = compiler.savedViews.get(viewId);
  if (!document || depth >= compiler.maxDepth) return never;
  const key = `${depth}\u0000${viewId}`;
  const known = compiler.views.get(key);
  if (known) return known;
  const test = compileGroup(compiler, document.root, depth + 1);
  let lastTask: FilterTask | null = null;
  let lastAnswer = false;
  const remembering: Predicate = (task) => {
    if (task !== lastTask) {
      lastAnswer = test(task);
      lastTask = task;
    }
    return lastAnswer;
  };
  compiler.views.set(key, remembering);
  return remembering;
}

function compareEstimate(pill: Extract<Pill, { kind: 'estimate' }>): (estimate: number) => boolean {
  const { value } = pill;
  if (pill.comparator === 'gte') return (estimate) => estimate >= value;
  if (pill.comparator === 'eq') return (estimate) => estimate === value;
  return (estimate) => estimate <= value;
}

function compilePill(compiler: Compiler, pill: Pill, depth: number): Predicate {
  switch (pill.kind) {
    case 'tag':
      return (task) => task.tag_ids.has(pill.tagId);
    case 'project':
      return (task) => task.project_id === pill.projectId;
    case 'domain':
      return (task) => task.project_domain_id === pill.domainId;
    case 'view':
      return compileView(compiler, pill.viewId, depth);
    case 'energy':
      return (task) => task.energy_level === pill.level;
    case 'estimate': {
      const compare = compareEstimate(pill);
      return (task) => task.time_estimate !== null && compare(task.time_estimate);
    }
    case 'workflow_status':
      if (pill.status === 'ready') return (task) => task.is_next_action;
      if (pill.status === 'not_ready') return (task) => !task.is_next_action;
      if (pill.status === 'blocked') return (task) => task.has_blocker;
      return (task) => task.waiting_for !== null;
    case 'next_action':
      return (task) => task.is_next_action;
    case 'has_blocker':
      return (task) => task.has_blocker;
    case 'has_waiting_for':
      return (task) => task.waiting_for !== null;
    case 'has_breakdown':
      return (task) => task.needs_breakdown;
    case 'lifecycle_state':
      if (pill.state === 'done') return (task) => task.state !== null && DONE_STATES.has(task.state);
      if (pill.state === 'cancelled') return (task) => task.state === 'cancelled';
      return (task) => task.state === 'active';
    case 'title_contains':
      return (task) => containsText(task.title, pill.text);
    case 'description_contains':
      return (task) => containsText(task.description, pill.text);
    case 'date': {
      const test = dateTest(pill.predicate, compiler.days);
      if (pill.dateType === 'due') return (task) => test(task.due_date);
      if (pill.dateType === 'planned') return (task) => test(task.planned_date);
      return (task) => test(task.due_date) || test(task.planned_date);
    }
  }
}

/** The ids of the tasks that match the document, in the order of the list. */
export function evaluateFilter(document: FilterDocument, tasks: readonly FilterTask[], options: EvaluateOptions = {}): string[] {
  const compiler: Compiler = {
    existing: options,
    days: daysAround(options.now ?? getNow()),
    maxDepth: options.maxDepth ?? DEFAULT_MAX_DEPTH,
    savedViews: options.savedViews ?? new Map(),
    views: new Map(),
  };
  const matches = compileGroup(compiler, document.root, 0);
  return tasks.filter((task) => matches(task)).map((task) => task.id);
}
