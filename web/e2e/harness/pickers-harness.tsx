/** Test build only: real task rows' pickers over the tutorial's data, until the grid draws them. */
import { useCallback, useEffect, useState } from 'react';
import { createRoot } from 'react-dom/client';
import { getProjectInfoBatch } from '../../src/domain/projects';
import { getDirectTagsForTask, type Tag } from '../../src/domain/tags';
import { getTask, getTasksForDailyView } from '../../src/domain/task-reads';
import { projectTypeForTask, type VisibleTask } from '../../src/domain/task-record';
import { useLayoutMode } from '../../src/shell/layout/layout-mode';
import { useRefreshStore } from '../../src/shell/notices/refresh-store';
import { useTaskRowHandlers } from '../../src/workspace/rows/use-task-row-handlers';
import { ConditionsCell, CurrentEnergyPicker, ProjectPicker, RowActionsMenu, TagsCell } from '../../src/workspace/pickers';

function PickerRow({ taskId }: { taskId: string }) {
  const [task, setTask] = useState<VisibleTask | null>(null);
  const [tags, setTags] = useState<Tag[]>([]);
  const [projectName, setProjectName] = useState<string | null>(null);
  const refreshKey = useRefreshStore((state) => state.key);
  const reload = useCallback(() => {
    void getTask(taskId).then(async (row) => {
      setTask(row);
      if (!row) return;
      setTags(await getDirectTagsForTask(row.id));
      setProjectName((await getProjectInfoBatch([row.project_id])).get(row.project_id)?.name ?? null);
    });
  }, [taskId]);
  useEffect(reload, [reload, refreshKey]);
  if (!task) return <div role="row" aria-label="Gone" />;
  return <PickerCells task={task} tags={tags} projectName={projectName} reload={reload} onTagsChanged={setTags} />;
}

function PickerCells(props: { task: VisibleTask; tags: Tag[]; projectName: string | null; reload: () => void; onTagsChanged: (tags: Tag[]) => void }) {
  const { task, reload } = props;
  const handlers = useTaskRowHandlers(task, reload);
  const layoutMode = useLayoutMode();
  return (
    <div role="row" aria-label={task.title} style={{ display: 'flex', gap: 8, alignItems: 'center' }}>
      <RowActionsMenu
        task={task}
        layoutMode={layoutMode}
        onStatusRequest={(request) => void (request.kind === 'delete' ? handlers.onStatusDelete() : handlers.onStatusUpdate(request.partial))}
      />
      <span style={{ width: 200 }}>{task.title}</span>
      <ConditionsCell task={task} onReload={reload} layoutMode={layoutMode} />
      <ProjectPicker
        projectName={props.projectName}
        currentProjectId={task.project_id}
        taskProjectType={projectTypeForTask(task)}
        onProjectChange={(id) => void handlers.onProjectChange(id)}
        allowCreate
      />
      <TagsCell task={task} tags={props.tags} onTagsChanged={props.onTagsChanged} />
    </div>
  );
}

function PickersDemo({ taskIds }: { taskIds: string[] }) {
  return (
    <section aria-label="Pickers demo" style={{ display: 'grid', gap: 8, padding: 16, background: 'var(--card)' }}>
      <CurrentEnergyPicker />
      {taskIds.map((id) => (
        <PickerRow key={id} taskId={id} />
      ))}
    </section>
  );
}

export async function mountPickersDemo(): Promise<string[]> {
  const tasks = (await getTasksForDailyView()).slice(0, 3);
  const host = document.createElement('div');
  host.dataset['testid'] = 'pickers-demo';
  Object.assign(host.style, { position: 'fixed', top: '80px', left: '300px', right: '24px', zIndex: '30' });
  document.body.appendChild(host);
  createRoot(host).render(<PickersDemo taskIds={tasks.map((t) => t.id)} />);
  return tasks.map((t) => t.title);
}
