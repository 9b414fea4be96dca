/** Test build only: task grids over two fresh projects, wired the way a project page wires them. */
import { useCallback, useEffect, useState } from 'react';
import { createRoot } from 'react-dom/client';
import { LOCAL_USER_ID, systemMutate } from '../../src/data';
import { addTextBlocker } from '../../src/domain/blockers';
import { createProject } from '../../src/domain/projects';
import { completeTask } from '../../src/domain/task-completion';
import { evenKeys } from '../../src/domain/order-keys';
import { createTask } from '../../src/domain/task-creation';
import { getTasksForProject } from '../../src/domain/task-reads';
import type { VisibleTask } from '../../src/domain/task-record';
import { reorderTaskBetween, taskTreeOf, type TaskTreeNode } from '../../src/domain/task-tree';
import { subscribeUndoApplied, undoStore } from '../../src/domain/undo-store';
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
    void getTasksForProject(projectId).then((tasks) => setRows({ tasks, tree: taskTreeOf(tasks) }));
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
            // The harness reloads either way; a refused move shows as the rows staying put.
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

/**
 * `count` tasks "Task 00001"... written straight into a new project, in the stored order; with
 * `parentEvery`, each such task holds the ones after it up to the next.
 */
async function seedLongProject(name: string, count: number, parentEvery = 0): Promise<string> {
  const project = (await createProject({ name })).data;
  const keys = evenKeys(Array.from({ length: count }));
  let parent: string | null = null;
  for (let i = 0; i < count; i += 1) {
    const id = `${project.id}-${String(i + 1).padStart(5, '0')}`;
    const isParent = parentEvery > 0 && i % parentEvery === 0;
    const key = keys[i] ?? null;
    await systemMutate('tasks.insert_into_tasks', [
      id, LOCAL_USER_ID, project.id, isParent || parentEvery === 0 ? null : parent, `Task ${String(i + 1).padStart(5, '0')}`, null, 'active',
      null, 'one_off', null, null, null, 0, 0, null, null, null, key, key, null, null,
    ]);
    if (isParent) parent = id;
  }
  return project.id;
}

/** A list longer than the window: "Long list" flat, or "Long tree" with a parent every ten rows. */
async function mountLongGrid(count: number, body: 'flat' | 'tree'): Promise<void> {
  if (document.querySelector('[data-testid="task-grid-demo"]')) return;
  const name = body === 'flat' ? 'Long list' : 'Long tree';
  const projectId = await seedLongProject(name, count, body === 'flat' ? 0 : 10);
  createRoot(gridHost()).render(
    <TooltipProvider>
      <ProjectGrid projectId={projectId} name={name} tree={body === 'tree'} />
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
  await completeTask(child.id, 'direct');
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
  mountLongGrid,
  seedArchivedSubtask,
  blockTask,
  /** What a screen does on the refresh counter: every grid reads its rows again. */
  reloadTaskGrids: triggerRefresh,
  undoLast: async () => {
    await undoStore.undo();
  },
};
