/** The texts by which filters are shown, and the rule for their names. */
import { z } from 'zod';
import type { DatePredicate, DateType, FilterDocument, FilterGroup, FilterNode, Pill } from './document';

/** Names for the ids that pills refer to; an id without a name is shown as itself. */
export interface FilterResolvers {
  tag?: (id: string) => string | null | undefined;
  view?: (id: string) => string | null | undefined;
  project?: (id: string) => string | null | undefined;
  domain?: (id: string) => string | null | undefined;
}

function resolved(resolve: ((id: string) => string | null | undefined) | undefined, id: string): string {
  return resolve?.(id) ?? id;
}

function dateLabel(dateType: DateType, predicate: DatePredicate): string {
  const d = dateType === 'either' ? 'due or planned' : dateType;
  switch (predicate.type) {
    case 'today':
      return `${d} today`;
    case 'this_week':
      return `${d} this week`;
    case 'this_month':
      return `${d} this month`;
    case 'overdue':
      return `${d} overdue`;
    case 'no_date':
      return `no ${d} date`;
    case 'within_days':
      return `${d} within ${predicate.days} days`;
    case 'range':
      return `${d} between ${predicate.from} and ${predicate.to}`;
    case 'specific':
      return `${d} on ${predicate.date}`;
  }
}

function pillText(pill: Pill, resolvers: FilterResolvers): string {
  switch (pill.kind) {
    case 'tag':
      return resolved(resolvers.tag, pill.tagId);
    case 'view':
      return resolved(resolvers.view, pill.viewId);
    case 'project':
      return resolved(resolvers.project, pill.projectId);
    case 'domain':
      return resolved(resolvers.domain, pill.domainId);
    case 'next_action':
      return 'next action';
    case 'has_blocker':
      return 'has blocker';
    case 'has_waiting_for':
      return 'waiting';
    case 'has_breakdown':
      return 'needs breakdown';
    case 'energy':
      return `${pill.level} energy`;
    case 'estimate':
      return `${pill.value} min`;
    case 'workflow_status':
      return pill.status;
    case 'lifecycle_state':
      return pill.state;
    case 'title_contains':
      return `title: "${pill.text}"`;
    case 'description_contains':
      return `desc: "${pill.text}"`;
    case 'date':
      return dateLabel(pill.dateType, pill.predicate);
  }
}

function groupLabel(group: FilterGroup, resolvers: FilterResolvers, level: number): string {
  const excluded = group.polarity === 'exclude';
  if (group.children.length === 0) return excluded ? 'NOT (empty)' : '(empty)';
  const joined = group.children.map((child) => filterLabel(child, resolvers, level + 1)).join(` ${group.combinator} `);
  if (excluded) return `NOT (${joined})`;
  return level > 0 && group.children.length > 1 ? `(${joined})` : joined;
}

/** The text of a group or pill; groups below the top level with several children are put in parentheses. */
export function filterLabel(node: FilterNode, resolvers: FilterResolvers = {}, level = 0): string {
  if (node.type === 'group') return groupLabel(node, resolvers, level);
  const text = pillText(node.pill, resolvers);
  return node.pill.polarity === 'exclude' ? `NOT ${text}` : text;
}

const NAME_FROM_LABELS_MAX = 40;

export function suggestFilterName(document: FilterDocument, resolvers: FilterResolvers = {}): string {
  const { children, combinator } = document.root;
  if (children.length === 0) return 'New filter';
  const labels = children.map((child) => filterLabel(child, resolvers));
  if (labels.length <= 3) {
    const joined = labels.join(` ${combinator} `);
    if (joined.length <= NAME_FROM_LABELS_MAX) return joined;
  }
  return `${labels[0]} + ${labels.length - 1} more`;
}

export const FILTER_NAME_REQUIRED = 'Name is required';
export const FILTER_NAME_TOO_LONG = 'Filter name is too long (max 80 characters).';

export const filterNameSchema = z.string().trim().min(1, FILTER_NAME_REQUIRED).max(80, FILTER_NAME_TOO_LONG);

/** The trimmed name, or the first failure message. */
export function checkFilterName(name: string): { ok: true; name: string } | { ok: false; message: string } {
  const parsed = filterNameSchema.safeParse(name);
  if (parsed.success) return { ok: true, name: parsed.data };
  return { ok: false, message: parsed.error.issues[0]?.message ?? FILTER_NAME_REQUIRED };
}
