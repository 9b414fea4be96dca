/**
 * What the task modules ask of the recurrence, routine and daily-planning modules. Those modules
 * build on the task modules, so they hand their functions in here with
 * `provideRecurrenceServices` when they load; the task modules never import them.
 *
 * Until a module provides its part, the task modules behave as if no rule and no routine chain
 * existed: rules are stored as given, chains are empty, and nothing is recomputed.
 */
import type { Database, Operation, UndoEntry } from '../data';
import type { Task } from './task-record';

export interface OperationPair {
  forwardOps: Operation[];
  reverseOps: Operation[];
}

/** Where a routine successor's daily position goes when the pointer moves on. */
export type DailyPositionDecision =
  | { kind: 'allocate' }
  | { kind: 'inherit'; position: string | null }
  | { kind: 'none' }
  | { kind: 'keep' };

export interface ChainAdvancePlan {
  successor: { row: Task; day: string; decision: DailyPositionDecision } | null;
  missed: Task[];
  stalled: boolean;
}

/** The least the task modules read of a recurrence rule. */
export interface RecurrenceRuleShape {
  type: string;
}

export interface RecurrenceServices {
  validateAndStampRecurrenceRule(text: string, isRoutineProject: boolean): string;
  safeParseRule(text: string | null): RecurrenceRuleShape | null;
  getNextCompletionDate(rule: RecurrenceRuleShape, from: Date): string | null;
  /** Completes a recurring task; null when no recurrence module is there (a plain completion follows). */
  completeRecurringTask: ((taskId: string) => Promise<{ data: unknown; undoEntry: UndoEntry | null }>) | null;
  reopenRoutineItem(taskId: string): Promise<{ data: unknown; undoEntry: UndoEntry | null }>;
  ensureRoutineChainNextActionInvariant(chainId: string): Promise<void>;
  /** The routine's chain: its recurring items in tree order, parents before their children. */
  getRoutineChain(projectId: string): Promise<Task[]>;
  planChainAdvance(chain: readonly Task[], resolvedId: string, now: Date): ChainAdvancePlan;
  recordMissed(db: Database, rows: readonly Task[]): Promise<OperationPair>;
  applyUnstallTransition(db: Database, before: readonly Task[], after: readonly Task[], now: Date): Promise<OperationPair>;
  recomputeBelowFold(db: Database): Promise<OperationPair>;
}

const noOperations = async (): Promise<OperationPair> => ({ forwardOps: [], reverseOps: [] });

const defaults: RecurrenceServices = {
  validateAndStampRecurrenceRule: (text) => text,
  safeParseRule: () => null,
  getNextCompletionDate: () => null,
  completeRecurringTask: null,
  reopenRoutineItem: async () => {
    throw new Error('Routine items cannot be reopened: the routine module is not loaded');
  },
  ensureRoutineChainNextActionInvariant: async () => {},
  getRoutineChain: async () => [],
  planChainAdvance: () => ({ successor: null, missed: [], stalled: false }),
  recordMissed: noOperations,
  applyUnstallTransition: noOperations,
  recomputeBelowFold: noOperations,
};

let current: RecurrenceServices = { ...defaults };

export function recurrenceServices(): RecurrenceServices {
  return current;
}

/** Replaces some services; returns a function that puts the previous ones back. */
export function provideRecurrenceServices(services: Partial<RecurrenceServices>): () => void {
  const previous = current;
  current = { ...current, ...services };
  return () => {
    current = previous;
  };
}
