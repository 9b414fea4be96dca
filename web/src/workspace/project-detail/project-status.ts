/** The project page's pure rules: status choices, the unscheduled notice's texts, a routine's total duration. */
import type { Task } from '../../domain/task-record';

export const PROJECT_STATES = ['active', 'shelved', 'completed', 'invisible'] as const;

type ProjectState = (typeof PROJECT_STATES)[number];

const isProjectState = (state: string): state is ProjectState => (PROJECT_STATES as readonly string[]).includes(state);

/** What the status pill offers from each state, the current one first. */
export const PROJECT_STATUS_OPTIONS: Readonly<Record<ProjectState, readonly ProjectState[]>> = {
  active: ['active', 'shelved', 'completed', 'invisible'],
  shelved: ['shelved', 'active', 'invisible'],
  completed: ['completed', 'active'],
  invisible: ['invisible', 'active', 'shelved'],
};

export const PROJECT_STATE_LABELS: Readonly<Record<ProjectState, string>> = {
  active: 'Active',
  shelved: 'Shelved',
  completed: 'Completed',
  invisible: 'Invisible',
};

export function statusOptionsFor(state: string): readonly string[] {
  return isProjectState(state) ? PROJECT_STATUS_OPTIONS[state] : ['active'];
}

export function stateLabel(state: string): string {
  return isProjectState(state) ? PROJECT_STATE_LABELS[state] : state;
}

export function describeUnscheduledItems(unscheduled: number, total: number): { count: string; consequence: string } {
  const verb = unscheduled === 1 ? 'has' : 'have';
  return {
    count: `${unscheduled} of ${total} items ${verb} no schedule.`,
    consequence: "Items won't appear in Daily until every one does.",
  };
}

/** The sum of the estimates, or none when there are no rows or any row lacks one. */
export function sumRoutineDurations(rows: readonly Pick<Task, 'time_estimate' | 'deleted_at'>[]): number | null {
  const live = rows.filter((row) => row.deleted_at === null);
  if (live.length === 0) return null;
  let total = 0;
  for (const row of live) {
    if (!row.time_estimate) return null;
    total += row.time_estimate;
  }
  return total;
}

/** Routine id to the unscheduled count at the user's dismissal; kept until the program closes. */
export const UNSCHEDULED_NOTICE_DISMISSALS = new Map<string, number>();

export function isUnscheduledNoticeDue(routineId: string, unscheduled: number, total: number): boolean {
  return total > 0 && unscheduled > 0 && UNSCHEDULED_NOTICE_DISMISSALS.get(routineId) !== unscheduled;
}
