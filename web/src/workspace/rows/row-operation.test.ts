import { describe, expect, it } from 'vitest';
import { completionToggleRequest, describeLifecycleChange, resolveRowOperation, type StatusRequest } from './row-operation';

const standard = (state: 'active' | 'completed' | 'cancelled', archived = 0) => ({ state, routine_task_state: null, archived, is_routine: 0 });
const routine = (routine_task_state: 'pending' | 'done' | 'skipped' | 'forgot' | 'missed') => ({
  state: null,
  routine_task_state,
  archived: 0,
  is_routine: 1,
});
const status = (partial: Extract<StatusRequest, { kind: 'status' }>['partial']): StatusRequest => ({ kind: 'status', partial });

describe('row operations', () => {
  it.each([
    ['complete an active task', standard('active'), status({ state: 'completed' }), { kind: 'complete' }],
    ['uncheck a completed task', standard('completed'), status({ state: 'active' }), { kind: 'uncomplete' }],
    ['uncheck in the archive restores', standard('completed', 1), status({ state: 'active' }), { kind: 'restore' }],
    ['cancel', standard('active'), status({ state: 'cancelled' }), { kind: 'cancel' }],
    ['the current status does nothing', standard('cancelled'), status({ state: 'cancelled' }), { kind: 'none' }],
    ['no target does nothing', standard('active'), status({}), { kind: 'none' }],
    ['an unknown target does nothing', standard('active'), status({ state: 'skipped' }), { kind: 'none' }],
    ['delete', standard('active'), { kind: 'delete' } as const, { kind: 'delete' }],
    ['a routine item resolves with its variant', routine('pending'), status({ routine_task_state: 'skipped' }), { kind: 'resolve', variant: 'skipped' }],
    ['a routine item reopens', routine('done'), status({ routine_task_state: 'pending' }), { kind: 'reopen' }],
    ['a routine item deletes with its chain rules', routine('done'), { kind: 'delete' } as const, { kind: 'delete-routine' }],
    ['a routine item at its current state', routine('forgot'), status({ routine_task_state: 'forgot' }), { kind: 'none' }],
  ])('%s', (_name, task, request, expected) => {
    expect(resolveRowOperation(task, request)).toEqual(expected);
  });

  it.each([
    [standard('active'), { state: 'completed' }],
    [standard('completed'), { state: 'active' }],
    [standard('cancelled'), { state: 'active' }],
    [routine('missed'), { routine_task_state: 'done' }],
    [routine('pending'), { routine_task_state: 'done' }],
    [routine('skipped'), { routine_task_state: 'pending' }],
  ])('the completion toggle of %j asks for %j', (task, partial) => {
    expect(completionToggleRequest(task)).toEqual({ kind: 'status', partial });
  });

  it('resolves a missed routine item through its checkbox as done', () => {
    const item = routine('missed');
    expect(resolveRowOperation(item, completionToggleRequest(item))).toEqual({ kind: 'resolve', variant: 'done' });
  });
});

describe('lifecycle messages', () => {
  const long = 'x'.repeat(41);
  it.each([
    [{ operation: 'complete', title: 'Call', descendantCount: 2 }, 'Marked Call done.', 'Mark 2 subtasks too'],
    [{ operation: 'complete', title: 'Call', descendantCount: 0 }, 'Marked Call done.', null],
    [{ operation: 'complete', title: long, descendantCount: 1 }, `Marked ${'x'.repeat(39)}…`, 'Mark 1 subtask too'],
    [{ operation: 'uncomplete', title: 'Call', descendantCount: 1 }, 'Marked Call active.', 'Mark 1 subtask active too'],
    [
      { operation: 'uncomplete', title: 'Call', descendantCount: 3, cascadeNotice: 'Its next occurrence and its subtask were removed too.' },
      'Marked Call active. Its next occurrence and its subtask were removed too.',
      'Mark 3 of its own subtasks active too',
    ],
    [{ operation: 'cancel', title: 'Call', descendantCount: 2 }, 'Cancelled Call.', 'Cancel 2 subtasks too'],
    [{ operation: 'delete', title: 'Call', descendantCount: 2 }, 'Deleted Call and 2 subtasks.', null],
    [{ operation: 'delete', title: 'Call', descendantCount: 0 }, 'Deleted Call.', null],
    [{ operation: 'delete', title: long, descendantCount: 2 }, `Deleted ${'x'.repeat(39)}…`, null],
    [{ operation: 'restore', title: 'Call', descendantCount: 1 }, 'Restored Call.', 'Restore 1 subtask too'],
  ] as const)('%j', (change, message, cascadeButtonLabel) => {
    expect(describeLifecycleChange(change)).toEqual({ message, cascadeButtonLabel });
  });
});
