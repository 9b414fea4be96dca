/** The saved-view filter document (version 2): groups of pills joined by AND or OR. */
import { z } from 'zod';

export type Polarity = 'include' | 'exclude';
export type Combinator = 'AND' | 'OR';
export type DateType = 'due' | 'planned' | 'either';

export type DatePredicate =
  | { type: 'today' | 'this_week' | 'this_month' | 'overdue' | 'no_date' }
  | { type: 'within_days'; days: number }
  | { type: 'range'; from: string; to: string }
  | { type: 'specific'; date: string };

export type Pill = { polarity: Polarity } & (
  | { kind: 'tag'; tagId: string }
  | { kind: 'view'; viewId: string }
  | { kind: 'project'; projectId: string }
  | { kind: 'domain'; domainId: string }
  | { kind: 'date'; dateType: DateType; predicate: DatePredicate }
  | { kind: 'energy'; level: 'low' | 'medium' | 'high' }
  | { kind: 'estimate'; value: number; comparator?: 'lte' | 'gte' | 'eq' | undefined }
  | { kind: 'workflow_status'; status: 'ready' | 'not_ready' | 'blocked' | 'waiting' }
  | { kind: 'next_action' | 'has_blocker' | 'has_waiting_for' | 'has_breakdown' }
  | { kind: 'lifecycle_state'; state: 'done' | 'cancelled' | 'active' }
  | {
      kind: 'title_contains' | 'description_contains';
      text: string;
      mode?: 'substring' | 'whole_word' | 'regex' | undefined;
    }
);

export type PillKind = Pill['kind'];

export interface PillNode {
  type: 'pill';
  pill: Pill;
}

export interface FilterGroup {
  type: 'group';
  combinator: Combinator;
  polarity?: Polarity | undefined;
  children: FilterNode[];
}

export type FilterNode = FilterGroup | PillNode;

export interface FilterDocument {
  version: 2;
  root: FilterGroup;
}

const polarity = z.enum(['include', 'exclude']);
const dateText = z.string().regex(/^\d{4}-\d{2}-\d{2}$/);

const datePredicate = z.discriminatedUnion('type', [
  z.object({ type: z.enum(['today', 'this_week', 'this_month', 'overdue', 'no_date']) }),
  z.object({ type: z.literal('within_days'), days: z.int().min(0) }),
  z.object({ type: z.literal('range'), from: dateText, to: dateText }),
  z.object({ type: z.literal('specific'), date: dateText }),
]);

const pill = z.discriminatedUnion('kind', [
  z.object({ kind: z.literal('tag'), polarity, tagId: z.string() }),
  z.object({ kind: z.literal('view'), polarity, viewId: z.string() }),
  z.object({ kind: z.literal('project'), polarity, projectId: z.string() }),
  z.object({ kind: z.literal('domain'), polarity, domainId: z.string() }),
  z.object({ kind: z.literal('date'), polarity, dateType: z.enum(['due', 'planned', 'either']), predicate: datePredicate }),
  z.object({ kind: z.literal('energy'), polarity, level: z.enum(['low', 'medium', 'high']) }),
  z.object({
    kind: z.literal('estimate'),
    polarity,
    value: z.int().min(1),
    comparator: z.enum(['lte', 'gte', 'eq']).optional(),
  }),
  z.object({ kind: z.literal('workflow_status'), polarity, status: z.enum(['ready', 'not_ready', 'blocked', 'waiting']) }),
  z.object({ kind: z.enum(['next_action', 'has_blocker', 'has_waiting_for', 'has_breakdown']), polarity }),
  z.object({ kind: z.literal('lifecycle_state'), polarity, state: z.enum(['done', 'cancelled', 'active']) }),
  z.object({
    kind: z.enum(['title_contains', 'description_contains']),
    polarity,
    text: z.string(),
    mode: z.enum(['substring', 'whole_word', 'regex']).optional(),
  }),
]);

const pillNode = z.object({ type: z.literal('pill'), pill });

const group: z.ZodType<FilterGroup> = z.object({
  type: z.literal('group'),
  combinator: z.enum(['AND', 'OR']),
  polarity: polarity.optional(),
  get children(): z.ZodArray<z.ZodType<FilterNode>> {
    return z.array(z.union([group, pillNode]));
  },
});

export const savedViewFilterSchema: z.ZodType<FilterDocument> = z.object({ version: z.literal(2), root: group });

/** The document in a stored `filter_json` text, or null when the text is not JSON or not a document. */
export function parseFilterDocument(text: string | null | undefined): FilterDocument | null {
  if (typeof text !== 'string') return null;
  try {
    const parsed = savedViewFilterSchema.safeParse(JSON.parse(text));
    return parsed.success ? parsed.data : null;
  } catch {
    // Not JSON, or nested deeper than the parser's stack allows.
    return null;
  }
}
