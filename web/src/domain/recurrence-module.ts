/**
 * Hands the recurrence, routine and daily-planning functions to the task modules, which build
 * below them and so cannot import them. Importing this module once is enough.
 */
import { recomputeBelowFold } from './daily-planning/below-fold';
import { completeRecurringTask } from './recurrence/complete';
import { getNextCompletionDate, safeParseRule, validateAndStampRecurrenceRule, type CompletionRule } from './recurrence';
import { provideRecurrenceServices } from './recurrence-services';
import { getRoutineChain, planChainAdvance } from './routines/chain';
import { ensureRoutineChainNextActionInvariant } from './routines/invariant';
import { recordMissed, reopenRoutineItem } from './routines/resolve';
import { applyUnstallTransition } from './routines/unstall';

provideRecurrenceServices({
  validateAndStampRecurrenceRule,
  safeParseRule,
  getNextCompletionDate: (rule, from) => (rule.type === 'completion' ? getNextCompletionDate(rule as CompletionRule, from) : null),
  completeRecurringTask: (taskId) => completeRecurringTask(taskId),
  reopenRoutineItem,
  ensureRoutineChainNextActionInvariant,
  getRoutineChain,
  planChainAdvance,
  recordMissed,
  applyUnstallTransition,
  recomputeBelowFold,
});
