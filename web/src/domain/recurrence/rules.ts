/** The recurrence rule record, its checks and its stored text form. */
import { z } from 'zod';

export const CURRENT_RULE_VERSION = 1;

export const INVALID_RULE_JSON = 'Invalid recurrence_rule JSON (must match recurrenceRuleSchema)';
export const COMPLETION_ZERO_OUTSIDE_ROUTINE =
  'completion rule with interval=0 is permitted only on routine projects (§ROUTINE-RULE-COMPLETION runtime guard)';

const ordinal = z.enum(['first', 'second', 'third', 'fourth', 'last']);
const month = z.int().min(0).max(11);
const dayOfMonth = z.int().min(1).max(31);
const dayOfWeek = z.int().min(0).max(6);
const intervalUnit = z.enum(['days', 'weeks', 'months', 'years']);

const common = {
  start_date: z.string(),
  end_date: z.string().nullable().optional(),
  version: z.literal(CURRENT_RULE_VERSION).optional(),
};

const ordinalWeekday = z.object({ ordinal, day_of_week: dayOfWeek });
const monthDay = z.object({ month, day_of_month: dayOfMonth });

export const recurrenceRuleSchema = z.discriminatedUnion('type', [
  z.object({ type: z.literal('weekly'), days_of_week: z.array(dayOfWeek).min(1), ...common }),
  z.object({ type: z.literal('monthly'), day_of_month: dayOfMonth, ...common }),
  z.object({ type: z.literal('monthly_days'), days_of_month: z.array(dayOfMonth).min(1), ...common }),
  z.object({ type: z.literal('monthly_weekday'), ordinals: z.array(ordinalWeekday).min(1), ...common }),
  z.object({ type: z.literal('yearly_by_date'), month, day_of_month: dayOfMonth, ...common }),
  z.object({ type: z.literal('yearly_by_dates'), anchors: z.array(monthDay).min(1), ...common }),
  z.object({ type: z.literal('yearly_by_weekday'), month, ordinal, day_of_week: dayOfWeek, ...common }),
  z.object({ type: z.literal('custom'), interval: z.int().min(1), interval_unit: intervalUnit, ...common }),
  z.object({
    type: z.literal('completion'),
    interval: z.int().min(0),
    interval_unit: intervalUnit,
    day_preference: z.enum(['any', 'weekday', 'weekend']).optional(),
    ...common,
  }),
]);

export type RecurrenceRule = z.infer<typeof recurrenceRuleSchema>;
export type RuleType = RecurrenceRule['type'];
export type Ordinal = z.infer<typeof ordinal>;
export type IntervalUnit = z.infer<typeof intervalUnit>;
export type DayPreference = 'any' | 'weekday' | 'weekend';
export type CompletionRule = Extract<RecurrenceRule, { type: 'completion' }>;

function parseJson(text: string): unknown {
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return undefined;
  }
}

/** The validated rule, or null for a text that is not JSON or not a rule (readers treat it as no rule). */
export function safeParseRule(text: string | null | undefined): RecurrenceRule | null {
  if (typeof text !== 'string') return null;
  const parsed = recurrenceRuleSchema.safeParse(parseJson(text));
  return parsed.success ? parsed.data : null;
}

/** The rule's own fields in stored order, after `type` and before the common ones. */
function ownFields(rule: RecurrenceRule): Record<string, unknown> {
  switch (rule.type) {
    case 'weekly':
      return { days_of_week: rule.days_of_week };
    case 'monthly':
      return { day_of_month: rule.day_of_month };
    case 'monthly_days':
      return { days_of_month: rule.days_of_month };
    case 'monthly_weekday':
      return { ordinals: rule.ordinals.map((o) => ({ ordinal: o.ordinal, day_of_week: o.day_of_week })) };
    case 'yearly_by_date':
      return { month: rule.month, day_of_month: rule.day_of_month };
    case 'yearly_by_dates':
      return { anchors: rule.anchors.map((a) => ({ month: a.month, day_of_month: a.day_of_month })) };
    case 'yearly_by_weekday':
      return { month: rule.month, ordinal: rule.ordinal, day_of_week: rule.day_of_week };
    case 'custom':
      return { interval: rule.interval, interval_unit: rule.interval_unit };
    case 'completion':
      return rule.day_preference === undefined
        ? { interval: rule.interval, interval_unit: rule.interval_unit }
        : { interval: rule.interval, interval_unit: rule.interval_unit, day_preference: rule.day_preference };
  }
}

/** The stored text of a validated rule: fixed key order, no spaces, version stamped. */
export function serializeRule(rule: RecurrenceRule): string {
  const stored: Record<string, unknown> = { type: rule.type, ...ownFields(rule), start_date: rule.start_date };
  if (rule.end_date !== undefined) stored['end_date'] = rule.end_date;
  stored['version'] = rule.version ?? CURRENT_RULE_VERSION;
  return JSON.stringify(stored);
}

/** Checks a rule text and returns its stored form; throws with the user-facing texts. */
export function validateAndStampRecurrenceRule(text: string, isRoutineProject: boolean): string {
  const parsed = recurrenceRuleSchema.safeParse(parseJson(text));
  if (!parsed.success) throw new Error(INVALID_RULE_JSON);
  const rule = parsed.data;
  if (!isRoutineProject && rule.type === 'completion' && rule.interval === 0) {
    throw new Error(COMPLETION_ZERO_OUTSIDE_ROUTINE);
  }
  return serializeRule(rule);
}
