/** What a row hands to its cells: the task, its handlers and the row's surroundings. */
import type { ReactNode } from 'react';
import type { Tag } from '../../domain/tags';
import type { EnergyLevel, ListTask } from '../../domain/task-record';
import type { StatusRequest } from '../rows/row-operation';
import type { UndoEntry } from '../../data';

export type DateType = 'due' | 'planned';
export type StatusPartial = Extract<StatusRequest, { kind: 'status' }>['partial'];

export type CellTask = Omit<ListTask, 'is_routine'> & { is_routine?: number; isGhost?: boolean };

/** The row's writes; each settles once the write and the reload are through. */
export interface TaskCellHandlers {
  onToggleComplete(partial: StatusPartial): void | Promise<void>;
  onTitleSave(title: string): void | Promise<void>;
  onEnergyChange(level: EnergyLevel | null): void | Promise<void>;
  onDurationChange(minutes: number | null): void | Promise<void>;
  onDateChange(value: string | null, type?: DateType): void | Promise<void>;
  onResolvedDateChange(value: string | null): void | Promise<void>;
  onStartTimeChange(value: string | null): void | Promise<void>;
  onProjectChange(projectId: string): void | Promise<void>;
  onStatusUpdate(partial: StatusPartial): void | Promise<void>;
  onStatusDelete(): void | Promise<void>;
  onRemoveFromToday(): void | Promise<void>;
  pushUndo(entry: UndoEntry, options?: { suppressToast?: boolean }): void;
}

export interface TaskCellContext {
  task: CellTask;
  handlers: TaskCellHandlers;
  /** The row's reload. */
  onRefresh(): void;
  /** The reload after a write to this row's own columns alone, where the list can read one row. */
  onRowRefresh?(taskId: string): void;
  tags: readonly Tag[];
  /** The project's domain colour, already adapted to the appearance. */
  domainColor?: string;
  projectName?: string;
  /** Minutes one Space adds to the duration: 10, or 15 on the daily list and in the tree. */
  durationStep: number;
  isGhost?: boolean;
  /** The grid's selection, for the recurrence cell's batch schedule, and the hand-back of the ids a schedule went to. */
  selection?: ReadonlySet<string>;
  onSelectionApplied?(ids: readonly string[]): void;
  /** The row's blocker count, read for the whole grid at once; without it the cell reads its own. */
  blockerCount?: number;
  /** 1-based position in a flat grid, and the grid's move to a typed position. */
  ordinal?: number;
  onMoveToPosition?(position: number): void;
  layout?: 'subgrid' | 'flex';
  /** Tree indentation before the title and the tree chevron after it. */
  titlePrefix?: ReactNode;
  titleSuffix?: ReactNode;
}
