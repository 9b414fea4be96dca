/**
 * What a caller may give a task when it creates or edits one: the field checks, the columns an edit
 * may set, and the rule both writes hold to.
 */
import { z } from 'zod';
import type { SqlParam } from '../data';

export const BOTH_DATES = 'Task cannot have both planned_date and due_date set simultaneously (§REC-27)';

const nullableText = z.string().nullable();
const energy = z.enum(['low', 'medium', 'high']).nullable();
const flag = z.number().int().min(0).max(1);

export const createTaskSchema = z.object({
  title: z.string().min(1),
  project_id: z.string(),
  parent_task_id: nullableText.optional(),
  description: nullableText.optional(),
  task_type: z.enum(['one_off', 'recurring']).optional(),
  recurrence_rule: z.string().max(500).nullable().optional(),
  energy_level: energy.optional(),
  time_estimate: z.number().int().nullable().optional(),
  needs_breakdown: flag.optional(),
  planned_date: nullableText.optional(),
  due_date: nullableText.optional(),
  daily_position: nullableText.optional(),
  chain_id: nullableText.optional(),
});

export type CreateTaskInput = z.input<typeof createTaskSchema>;

export const updateTaskSchema = z.object({
  title: z.string().min(1).optional(),
  description: nullableText.optional(),
  energy_level: energy.optional(),
  time_estimate: z.number().int().nullable().optional(),
  is_next_action: flag.optional(),
  needs_breakdown: flag.optional(),
  waiting_for: nullableText.optional(),
  planned_date: nullableText.optional(),
  due_date: nullableText.optional(),
  project_id: z.string().optional(),
  parent_task_id: nullableText.optional(),
  daily_position: nullableText.optional(),
  task_type: z.enum(['one_off', 'recurring']).optional(),
  recurrence_rule: z.string().max(500).nullable().optional(),
  state: z.enum(['active', 'completed', 'cancelled', 'skipped', 'forgot']).optional(),
  routine_task_state: z.enum(['pending', 'done', 'skipped', 'forgot', 'missed']).nullable().optional(),
  completion_logged_at: nullableText.optional(),
  resolved_date: nullableText.optional(),
  start_time: z
    .string()
    .regex(/^([01]\d|2[0-3]):[0-5]\d:[0-5]\d$/)
    .nullable()
    .optional(),
  removed_from_daily_on: nullableText.optional(),
  next_action_set_by: z.enum(['user', 'system']).optional(),
});

export type TaskChanges = Partial<Record<string, SqlParam | undefined>>;

export const EDITABLE_COLUMNS = [
  'title',
  'description',
  'energy_level',
  'time_estimate',
  'is_next_action',
  'needs_breakdown',
  'waiting_for',
  'planned_date',
  'due_date',
  'project_id',
  'daily_position',
  'flat_position',
  'tree_position',
  'state',
  'completion_logged_at',
  'parent_task_id',
  'task_type',
  'recurrence_rule',
  'chain_id',
  'routine_task_state',
  'next_action_set_by',
  'resolved_date',
  'start_time',
  'removed_from_daily_on',
] as const;
