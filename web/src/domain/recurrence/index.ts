export {
  COMPLETION_ZERO_OUTSIDE_ROUTINE,
  CURRENT_RULE_VERSION,
  INVALID_RULE_JSON,
  recurrenceRuleSchema,
  safeParseRule,
  serializeRule,
  validateAndStampRecurrenceRule,
} from './rules';
export type { CompletionRule, DayPreference, IntervalUnit, Ordinal, RecurrenceRule, RuleType } from './rules';
export {
  alignDateToDayPreference,
  computeRoutineSpawnDate,
  getNextCompletionDate,
  getNextRecurrenceDate,
  isTodayRecurrenceDay,
} from './next-dates';
export { dayAtNoon } from '../calendar';
