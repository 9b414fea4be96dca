import type { VisibleTask } from '../../domain/tasks';

/** A row of the grid: a task as the task module reads it, or an active parent shown only to hold archived subtasks. */
export type GridTask = VisibleTask & { isGhost?: boolean };
