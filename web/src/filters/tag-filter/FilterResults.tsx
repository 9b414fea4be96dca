import type { ColumnConfig } from '../../workspace/columns/column-registry';
import { TaskGrid } from '../../workspace/grid/TaskGrid';
import type { TagFilterState } from './use-tag-filter';

export interface FilterResultsProps {
  state: TagFilterState;
  entityId: string;
  columnConfig: ColumnConfig;
  onColumnConfigChanged: (config: ColumnConfig) => void;
  onUpdated: () => void;
}

/** The matching tasks in the task grid, flat, with their tags and projects. */
export function FilterResults({ state, entityId, columnConfig, onColumnConfigChanged, onUpdated }: FilterResultsProps) {
  return (
    <TaskGrid
      tasks={state.tasks}
      taskTagsMap={state.tagsByTask}
      projectInfo={state.projectInfo}
      columnConfig={columnConfig}
      entityType="tag"
      entityId={entityId}
      ariaLabel={state.mode === 'tag' ? `Tasks tagged ${state.name}` : `${state.name} tasks`}
      onColumnConfigChanged={onColumnConfigChanged}
      onUpdated={onUpdated}
      positionField="flat_position"
      lockedViewMode="flat"
      showViewToggle={false}
      showActiveFilter
      showReady={false}
    />
  );
}
