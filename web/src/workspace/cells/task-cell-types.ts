/** The task fields and value types the cells read and write. */
import type { Task } from '../../domain/task-record';
import type { StatusRequest } from '../rows/row-operation';

export type { DateType } from '../rows/use-task-row-handlers';
export type StatusPartial = Extract<StatusRequest, { kind: 'status' }>['partial'];

export type CellTask = Task & { is_routine?: number; isGhost?: boolean };
