/** What one task row hands each of its cells. */
import type { ProjectInfo } from '../../domain/projects';
import type { Tag } from '../../domain/tags';
import type { VisibleTask } from '../../domain/tasks';
import type { TaskRowHandlers } from './use-task-row-handlers';

export type GridTask = VisibleTask & { isGhost?: boolean };

export interface TaskCellContext {
  task: GridTask;
  handlers: TaskRowHandlers;
  onRefresh: () => void;
  tags: readonly Tag[];
  blockerCount: number;
  /** The project's domain colour, adapted to the appearance. */
  domainColor: string | undefined;
  project: ProjectInfo | undefined;
  durationStep: 10 | 15;
  isGhost: boolean;
  layout: 'subgrid' | 'flex';
  /** 1-based; null where rows have no position (tree view). */
  ordinal: number | null;
  onMoveToPosition: ((position: number) => void) | null;
  selectedIds: ReadonlySet<string>;
  onSelectionApplied: (ids: readonly string[]) => void;
}
