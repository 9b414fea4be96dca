import { useCallback, useState } from 'react';
import { getProjectInfoBatch, type ProjectInfo } from '../../domain/projects';
import { getTagsForTasks, type TagWithTask } from '../../domain/tags';
import { getSubtree, getSubtreeRows, reorderTaskBetween, type TaskTreeNode } from '../../domain/task-tree';
import type { VisibleTask } from '../../domain/task-record';
import { EmptyState } from '../../shell/kit/EmptyState';
import type { ColumnConfig } from '../columns/column-registry';
import { usePageReload } from '../detail/use-page-reload';
import { useGlobalColumnConfig } from '../detail/use-column-config';
import { TaskGrid } from '../grid/TaskGrid';
import { loadGridView } from '../grid/use-grid-view-state';
import { QuickAdd } from '../quick-add';

export interface SubtaskListProps {
  taskId: string;
  projectId: string;
  isRoutine: boolean;
  parentTaskTitle: string;
}

interface Subtasks {
  rows: VisibleTask[];
  tree: TaskTreeNode[];
  tags: Map<string, TagWithTask[]>;
  projects: Map<string, ProjectInfo>;
}

export function SubtaskList({ taskId, projectId, isRoutine, parentTaskTitle }: SubtaskListProps) {
  const [subtasks, setSubtasks] = useState<Subtasks | null>(null);
  const loadedConfig = useGlobalColumnConfig();
  const [changedConfig, setChangedConfig] = useState<ColumnConfig | null>(null);
  const config = changedConfig ?? loadedConfig;

  const load = useCallback(async () => {
    // The grid's stored mode and filters come with the rows, so it draws once in them.
    const [flat, tree] = await Promise.all([getSubtreeRows(taskId), getSubtree(taskId), loadGridView('task-subtasks', taskId)]);
    const rows = flat.map((row) => ({ ...row, is_routine: isRoutine ? 1 : 0 }));
    const [tags, projects] =
      rows.length > 0
        ? await Promise.all([getTagsForTasks(rows.map((row) => row.id)), getProjectInfoBatch([...new Set(rows.map((row) => row.project_id))])])
        : [new Map<string, TagWithTask[]>(), new Map<string, ProjectInfo>()];
    setSubtasks({ rows, tree, tags, projects });
  }, [taskId, isRoutine]);
  usePageReload(load);
  // A failed read keeps what the list shows; the next change or refresh reads again.
  const reload = () => void load().catch(() => {});

  return (
    <div className="subtask-list">
      {config !== null && subtasks !== null && subtasks.rows.length === 0 && (
        <EmptyState message="No subtasks yet. Add one above." announceText="No subtasks yet" />
      )}
      {config !== null && subtasks !== null && subtasks.rows.length > 0 && (
        <TaskGrid
          tasks={subtasks.rows}
          treeNodes={subtasks.tree}
          taskTagsMap={subtasks.tags}
          projectInfo={subtasks.projects}
          columnConfig={config}
          entityType="task-subtasks"
          entityId={taskId}
          ariaLabel="Subtasks"
          isRoutine={isRoutine}
          showSelect={false}
          showActiveFilter
          positionField="tree_position"
          onReorder={(id, beforeId, afterId) => void reorderTaskBetween(id, 'tree_position', beforeId, afterId).then(reload, reload)}
          onColumnConfigChanged={setChangedConfig}
          onUpdated={reload}
        />
      )}
      <QuickAdd
        inputId="task-input-subtask"
        defaultProjectId={projectId}
        parentTaskId={taskId}
        parentTaskTitle={parentTaskTitle}
        onTaskCreated={reload}
      />
    </div>
  );
}
