import { useCallback, useState } from 'react';
import { getSubtreeRows } from '../../domain/task-tree';
import type { Task } from '../../domain/tasks';
import { EmptyState } from '../../shell/kit/EmptyState';
import { usePageReload } from '../detail/use-page-reload';
import { useGlobalColumnConfig } from '../detail/use-column-config';
import { QuickAdd } from '../quick-add';

export interface SubtaskListProps {
  taskId: string;
  projectId: string;
  isRoutine: boolean;
  parentTaskTitle: string;
}

export function SubtaskList({ taskId, projectId, parentTaskTitle }: SubtaskListProps) {
  const [rows, setRows] = useState<Task[] | null>(null);
  const config = useGlobalColumnConfig();

  const load = useCallback(async () => {
    setRows(await getSubtreeRows(taskId));
  }, [taskId]);
  usePageReload(load);

  return (
    <div className="subtask-list">
      {config !== null && rows !== null && rows.length === 0 && (
        <EmptyState message="No subtasks yet. Add one above." announceText="No subtasks yet" />
      )}
      <QuickAdd
        inputId="task-input-subtask"
        defaultProjectId={projectId}
        parentTaskId={taskId}
        parentTaskTitle={parentTaskTitle}
        onTaskCreated={() => void load().catch(() => {})}
      />
    </div>
  );
}
