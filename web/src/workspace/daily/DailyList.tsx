import { hostErrorMessage } from '../../bridge/host-error';
import { reorderTaskBetween } from '../../domain/task-tree';
import type { ProjectInfo } from '../../domain/projects';
import type { VisibleTask } from '../../domain/task-record';
import { showErrorToast } from '../../shell/notices/toast-store';
import type { ColumnConfig } from '../columns/column-registry';
import { TaskGrid } from '../grid/TaskGrid';
import { dropNeighbours } from './daily-list';

export interface DailyListProps {
  /** Every shown item of the day, hidden ones included, in list order. */
  all: VisibleTask[];
  visible: VisibleTask[];
  columnConfig: ColumnConfig;
  projectInfo: Map<string, ProjectInfo>;
  entityId: string;
  label: string;
  /** The remove-from-today button of each row. */
  showDismiss?: boolean;
  /** Rows laid out as in a narrow window, for a list in a narrow box. */
  compact?: boolean;
  onColumnConfigChanged(config: ColumnConfig): void;
  onChanged(): void;
}

/** Today's items as a task grid, ordered and reordered on their daily keys. */
export function DailyList({ all, visible, columnConfig, projectInfo, entityId, label, showDismiss = true, compact = false, onColumnConfigChanged, onChanged }: DailyListProps) {
  const reorder = (taskId: string, beforeId: string | null, afterId: string | null) => {
    const target = dropNeighbours(all, visible.map((task) => task.id), taskId, { beforeId, afterId });
    reorderTaskBetween(taskId, 'daily_position', target.beforeId, target.afterId).then(onChanged, (error: unknown) => {
      showErrorToast(hostErrorMessage(error));
      onChanged();
    });
  };
  return (
    <TaskGrid
      tasks={visible}
      columnConfig={columnConfig}
      entityType="daily"
      entityId={entityId}
      ariaLabel={label}
      positionField="daily_position"
      onReorder={reorder}
      onColumnConfigChanged={onColumnConfigChanged}
      onUpdated={onChanged}
      showViewToggle={false}
      showReady={false}
      showActiveFilter={false}
      showSelect={false}
      showDismiss={showDismiss}
      compact={compact}
      projectInfo={projectInfo}
    />
  );
}
