/** Test build only: task grids over two fresh projects, wired the way a project page wires them. */
import { useCallback, useEffect, useState } from 'react';
import { createRoot } from 'react-dom/client';
import { systemMutate } from '../../src/data';
import { addTextBlocker } from '../../src/domain/blockers';
import { createProject } from '../../src/domain/projects';
import { completeTask } from '../../src/domain/task-lifecycle';
import { createTask, getTasksForProject, type VisibleTask } from '../../src/domain/tasks';
import { getTaskTree, reorderTaskBetween, type TaskTreeNode } from '../../src/domain/task-tree';
import { subscribeUndoApplied, useUndoStore } from '../../src/domain/undo-store';
import { TooltipProvider } from '../../src/shell/kit/Tooltip';
import { triggerRefresh, useRefreshStore } from '../../src/shell/notices/refresh-store';
import { loadGlobalColumnConfig } from '../../src/workspace/columns/column-config';
import type { ColumnConfig } from '../../src/workspace/columns/column-registry';
import { TaskGrid } from '../../src/workspace/grid/TaskGrid';

interface Rows {
  tasks: VisibleTask[];
  tree: TaskTreeNode[];
}

function ProjectGrid({ projectId, name, tree, routine = false }: { projectId: string; name: string; tree: boolean; routine?: boolean }) {
  const refreshKey = useRefreshStore((state) => state.key);
  const [config, setConfig] = useState<ColumnConfig | null>(null);
  const [rows, setRows] = useState<Rows | null>(null);
  const reload = useCallback(() => {
    void Promise.all([getTasksForProject(projectId), getTaskTree(projectId)]).then(([tasks, nodes]) => setRows({ tasks, tree: nodes }));
  }, [projectId]);
  useEffect(() => {
    void loadGlobalColumnConfig().then(setConfig);
    reload();
  }, [refreshKey, reload]);
  useEffect(() => subscribeUndoApplied(reload), [reload]);
  if (!config || !rows) return null;
  return (
    <section aria-label={name} style={{ marginBottom: 16 }}>
      <TaskGrid
        tasks={rows.tasks}
        treeNodes={rows.tree}
        columnConfig={config}
        onColumnConfigChanged={setConfig}
        entityType="project"
        entityId={projectId}
        ariaLabel={name}
        positionField="flat_position"
        showActiveFilter={!routine}
        showReady={!routine}
        isRoutine={routine}
        showSelect
        onUpdated={reload}
        {...(tree ? { lockedViewMode: 'tree' as const } : {})}
        onReorder={(taskId, before, after) => {
          void reorderTaskBetween(taskId, 'flat_position', before, after)
            .catch(() => {})
            .then(reload);
        }}
      />
    </section>
  );
}

async function seed(): Promise<{ flat: string; tree: string }> {
  const flat = (await createProject({ name: 'Errands' })).data;
  for (const title of ['Buy stamps', 'Call the plumber', 'Water the plants']) await createTask({ title, project_id: flat.id });
  const tree = (await createProject({ name: 'Garden' })).data;
  const parent = (await createTask({ title: 'Plant the beds', project_id: tree.id })).data;
  for (const title of ['Dig the soil', 'Sow the seeds']) await createTask({ title, project_id: tree.id, parent_task_id: parent.id });
  await createTask({ title: 'Mend the fence', project_id: tree.id });
  return { flat: flat.id, tree: tree.id };
}

function gridHost(): HTMLElement {
  const host = document.createElement('div');
  host.dataset['testid'] = 'task-grid-demo';
  Object.assign(host.style, {
    position: 'fixed',
    top: '80px',
    left: '300px',
    right: '24px',
    bottom: '24px',
    overflow: 'auto',
    zIndex: '30',
    padding: '16px',
    background: 'var(--background)',
  });
  document.body.appendChild(host);
  return host;
}

export async function mountTaskGrids(): Promise<void> {
  if (document.querySelector('[data-testid="task-grid-demo"]')) return;
  const ids = await seed();
  createRoot(gridHost()).render(
    <TooltipProvider>
      <ProjectGrid projectId={ids.flat} name="Errands" tree={false} />
      <ProjectGrid projectId={ids.tree} name="Garden" tree />
    </TooltipProvider>,
  );
}

/** A routine "Evening" of three items, drawn as its page draws it: a tree with selection. */
async function mountRoutineGrid(): Promise<void> {
  if (document.querySelector('[data-testid="task-grid-demo"]')) return;
  const routine = (await createProject({ name: 'Evening', project_type: 'routine' })).data;
  for (const title of ['Tidy the desk', 'Read a chapter', 'Set the alarm']) await createTask({ title, project_id: routine.id });
  createRoot(gridHost()).render(
    <TooltipProvider>
      <ProjectGrid projectId={routine.id} name="Evening" tree routine />
    </TooltipProvider>,
  );
}

/** A project "Shed" whose active task "Paint the shed" holds the archived subtask "Buy paint"; returns its id. */
async function seedArchivedSubtask(): Promise<string> {
  const shed = (await createProject({ name: 'Shed' })).data;
  const parent = (await createTask({ title: 'Paint the shed', project_id: shed.id })).data;
  const child = (await createTask({ title: 'Buy paint', project_id: shed.id, parent_task_id: parent.id })).data;
  await completeTask(child.id);
  await systemMutate('archive.update_tasks', [child.id]);
  return shed.id;
}

async function blockTask(title: string, reason: string): Promise<void> {
  const task = document.querySelector<HTMLElement>(`[data-testid="task-grid-demo"] [data-title="${title}"]`);
  const id = task?.getAttribute('data-task-id');
  if (!id) throw new Error(`no row "${title}"`);
  await addTextBlocker(id, reason);
}

export const taskGridHooks = {
  mountTaskGrids,
  mountRoutineGrid,
  seedArchivedSubtask,
  blockTask,
  /** What a screen does on the refresh counter: every grid reads its rows again. */
  reloadTaskGrids: triggerRefresh,
  undoLast: async () => {
    await useUndoStore.getState().undo();
  },
};
