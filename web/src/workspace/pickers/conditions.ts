/** What holds a row up, as the conditions cell shows and names it. */
import type { BlockerWithTitle } from '../../domain/blockers';
import type { Task } from '../../domain/task-record';

export type ConditionTask = Pick<Task, 'id' | 'title' | 'updated_at' | 'waiting_for' | 'needs_breakdown'> & { breakdown?: number };

export type ConditionName = 'blocked' | 'waiting' | 'needs breakdown';

export function presentConditions(task: ConditionTask, blockerCount: number): ConditionName[] {
  const present: ConditionName[] = [];
  if (blockerCount > 0) present.push('blocked');
  if (task.waiting_for !== null && task.waiting_for !== '') present.push('waiting');
  if (task.needs_breakdown === 1 || task.breakdown === 1) present.push('needs breakdown');
  return present;
}

export function conditionsLabel(present: readonly ConditionName[]): string {
  return present.length === 0 ? 'Conditions: none. Click to edit.' : `Conditions: ${present.join(', ')}. Click to edit.`;
}

export function conditionsTooltip(present: readonly ConditionName[]): string {
  if (present.length === 0) return 'No conditions set.';
  const words = present.join(', ');
  return words.charAt(0).toUpperCase() + words.slice(1);
}

export function blockerLabel(blocker: BlockerWithTitle): string {
  if (blocker.blocker_type === 'task') return blocker.resolved_title || 'Linked task';
  return blocker.blocker_text ?? '';
}

export function switchLabel(label: string, on: boolean): string {
  return `${label}: ${on ? 'on' : 'off'}. Click to toggle.`;
}

/** Typed text this short clears the blocker suggestions instead of searching. */
export const BLOCKER_SEARCH_MIN_LENGTH = 2;
export const BLOCKER_SEARCH_DELAY_MS = 150;
export const BLOCKER_SUGGESTION_LIMIT = 5;
