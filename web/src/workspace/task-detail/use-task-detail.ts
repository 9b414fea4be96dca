import { useCallback, useEffect, useRef, useState } from 'react';
import type { Project } from '../../domain/projects';
import { getProject } from '../../domain/projects';
import type { Tag } from '../../domain/tags';
import { getDirectTagsForTask } from '../../domain/tags';
import { getTask } from '../../domain/task-reads';
import type { VisibleTask } from '../../domain/task-record';
import { usePageReload } from '../detail/use-page-reload';

export interface TaskDetailData {
  task: VisibleTask | null;
  project: Project | null;
  tags: Tag[];
  parent: VisibleTask | null;
}

const EMPTY: TaskDetailData = { task: null, project: null, tags: [], parent: null };

/** The task, its project, direct tags and parent; a late answer for a task no longer shown is dropped. */
export function useTaskDetail(taskId: string): { data: TaskDetailData; loadData: () => Promise<void> } {
  const [data, setData] = useState<TaskDetailData>(EMPTY);
  const shownId = useRef(taskId);
  shownId.current = taskId;

  const loadData = useCallback(async () => {
    const task = await getTask(taskId);
    if (!task || shownId.current !== taskId) return;
    const project = await getProject(task.project_id);
    const tags = await getDirectTagsForTask(task.id);
    const parent = task.parent_task_id ? await getTask(task.parent_task_id) : null;
    if (shownId.current !== taskId) return;
    setData({ task, project, tags, parent });
  }, [taskId]);

  useEffect(() => {
    setData((current) => (current.task?.id === taskId ? current : EMPTY));
  }, [taskId]);

  usePageReload(loadData);

  return { data, loadData };
}
