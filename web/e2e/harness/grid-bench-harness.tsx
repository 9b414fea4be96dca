/**
 * Test build only: the page the grid benchmark measures. It seeds a project of n tasks, then times
 * a plain table of the same rows and the task grid in the same page, and one cell edit's repaint.
 */
import { useCallback, useState } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { createProject } from '../../src/domain/projects';
import { getTagsForTasks } from '../../src/domain/tags';
import { createTask } from '../../src/domain/task-creation';
import { getTasksForProject } from '../../src/domain/task-reads';
import type { VisibleTask } from '../../src/domain/task-record';
import { reorderTaskBetween } from '../../src/domain/task-tree';
import { TooltipProvider } from '../../src/shell/kit/Tooltip';
import { loadGlobalColumnConfig } from '../../src/workspace/columns/column-config';
import type { ColumnConfig } from '../../src/workspace/columns/column-registry';
import { TaskGrid } from '../../src/workspace/grid/TaskGrid';

/** One entry per run in each list; the runs draw the table and the grid in turn. */
export interface GridBenchRun {
  rows: number;
  /** Milliseconds from the start of drawing to the painted frame that holds its first screen of rows. */
  tableFirstRenderMs: number[];
  gridFirstRenderMs: number[];
  /** Until the main thread stays free of long tasks for a while after the first render. */
  tableInteractiveMs: number[];
  gridInteractiveMs: number[];
  /** Click on a duration cell to the painted frame that shows the new value, one per run. */
  cellEditMs: number[];
}

const QUIET_MS = 500;

/**
 * Waits for the first frame whose drawing starts with the condition met, then for that frame's
 * paint. The check runs inside the frame's callback, just before its style, layout and paint; the
 * task after it comes once the frame is painted. Both the plain table and the grid are timed so.
 */
async function untilPainted(condition: () => boolean): Promise<void> {
  do await new Promise((resolve) => requestAnimationFrame(resolve));
  while (!condition());
  await new Promise((resolve) => setTimeout(resolve, 0));
}

/** Long tasks seen since the observer started, as end times. */
function watchLongTasks(): { ends: number[]; stop(): void } {
  const ends: number[] = [];
  const observer = new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) ends.push(entry.startTime + entry.duration);
  });
  observer.observe({ type: 'longtask', buffered: false });
  return { ends, stop: () => observer.disconnect() };
}

/** Until the page has been free of long tasks for a while, as it is when a user clicks. */
async function settled(): Promise<void> {
  const longTasks = watchLongTasks();
  for (;;) {
    const seen = longTasks.ends.length;
    await new Promise((resolve) => setTimeout(resolve, QUIET_MS));
    if (longTasks.ends.length === seen) break;
  }
  longTasks.stop();
}

/** The time after `start` at which the page was last busy, once it has stayed quiet for a while. */
async function interactiveAfter(start: number, firstRender: number, longTasks: { ends: number[] }): Promise<number> {
  for (;;) {
    const seen = longTasks.ends.length;
    await new Promise((resolve) => setTimeout(resolve, QUIET_MS));
    if (longTasks.ends.length === seen) break;
  }
  const lastBusy = Math.max(start + firstRender, ...longTasks.ends.filter((end) => end >= start));
  return lastBusy - start;
}

function hostBox(): HTMLElement {
  const host = document.createElement('div');
  host.dataset['testid'] = 'grid-bench';
  Object.assign(host.style, { position: 'fixed', inset: '0', overflow: 'auto', zIndex: '40', background: 'var(--background)' });
  document.body.appendChild(host);
  return host;
}

const cellText = (value: string | number | null) => (value === null || value === '' ? '—' : String(value));

function drawPlainTable(host: HTMLElement, tasks: readonly VisibleTask[]): void {
  const table = document.createElement('table');
  const head = table.createTHead().insertRow();
  for (const label of ['', 'Name', 'Ready', 'Date', 'Energy', 'Duration', 'Cond', 'View']) {
    const th = document.createElement('th');
    th.textContent = label;
    head.appendChild(th);
  }
  const body = table.createTBody();
  for (const task of tasks) {
    const row = body.insertRow();
    row.dataset['taskId'] = task.id;
    for (const value of [
      task.state,
      task.title,
      task.is_next_action ? 'Ready' : null,
      task.due_date ?? task.planned_date,
      task.energy_level,
      task.time_estimate,
      null,
      'View',
    ]) {
      row.insertCell().textContent = cellText(value);
    }
  }
  host.appendChild(table);
}

function BenchGrid({ projectId, first, config }: { projectId: string; first: VisibleTask[]; config: ColumnConfig }) {
  const [tasks, setTasks] = useState(first);
  const [columns, setColumns] = useState(config);
  const reload = useCallback(() => void getTasksForProject(projectId).then(setTasks), [projectId]);
  return (
    <TaskGrid
      tasks={tasks}
      columnConfig={columns}
      onColumnConfigChanged={setColumns}
      entityType="project"
      entityId={projectId}
      ariaLabel="Bench"
      positionField="flat_position"
      showActiveFilter
      onUpdated={reload}
      onReorder={(id, before, after) => void reorderTaskBetween(id, 'flat_position', before, after).then(reload, reload)}
    />
  );
}

async function seed(count: number): Promise<string> {
  const project = (await createProject({ name: `Bench ${count}` })).data;
  for (let i = 0; i < count; i += 1) {
    await createTask({ title: `Task ${String(i + 1).padStart(5, '0')}`, project_id: project.id, ...(i % 4 === 0 ? { time_estimate: 30 } : {}) });
  }
  return project.id;
}

async function timeTable(tasks: readonly VisibleTask[]): Promise<{ first: number; interactive: number }> {
  const host = hostBox();
  const longTasks = watchLongTasks();
  const start = performance.now();
  performance.mark('bench-table-start');
  drawPlainTable(host, tasks);
  await untilPainted(() => true);
  const first = performance.now() - start;
  performance.mark('bench-table-end');
  const interactive = await interactiveAfter(start, first, longTasks);
  longTasks.stop();
  host.remove();
  return { first, interactive };
}

async function timeGrid(projectId: string, tasks: VisibleTask[]): Promise<{ first: number; interactive: number; root: Root; host: HTMLElement }> {
  const config = await loadGlobalColumnConfig();
  const host = hostBox();
  const root = createRoot(host);
  const longTasks = watchLongTasks();
  const start = performance.now();
  performance.mark('bench-grid-start');
  root.render(
    <TooltipProvider>
      <BenchGrid projectId={projectId} first={tasks} config={config} />
    </TooltipProvider>,
  );
  // The grid draws the rows in view: its first screen is there once the first row is.
  await untilPainted(() => host.querySelector('[role="row"][data-task-id]') !== null);
  const first = performance.now() - start;
  performance.mark('bench-grid-end');
  const interactive = await interactiveAfter(start, first, longTasks);
  longTasks.stop();
  return { first, interactive, root, host };
}

/** Clicks the duration cell of a row (one step up) and waits for the painted frame with the new text. */
async function timeCellEdit(host: HTMLElement, taskId: string): Promise<number> {
  const cell = host.querySelector<HTMLElement>(`[role="row"][data-task-id="${taskId}"] [data-cell="time"]`);
  if (!cell) throw new Error('no duration cell');
  const before = cell.textContent;
  const start = performance.now();
  performance.mark('bench-edit-start');
  cell.click();
  await untilPainted(() => host.querySelector(`[role="row"][data-task-id="${taskId}"] [data-cell="time"]`)?.textContent !== before);
  performance.mark('bench-edit-end');
  return performance.now() - start;
}

export async function benchGrid(count: number, withEdits: boolean, runs: number): Promise<GridBenchRun> {
  const projectId = await seed(count);
  const tasks = await getTasksForProject(projectId);
  // Warm the shared reads once so neither side pays for the first query plan.
  await getTagsForTasks(tasks.map((task) => task.id));
  const result: GridBenchRun = {
    rows: count,
    tableFirstRenderMs: [],
    gridFirstRenderMs: [],
    tableInteractiveMs: [],
    gridInteractiveMs: [],
    cellEditMs: [],
  };
  for (let run = 0; run < runs; run += 1) {
    const table = await timeTable(tasks);
    const grid = await timeGrid(projectId, tasks);
    result.tableFirstRenderMs.push(table.first);
    result.tableInteractiveMs.push(table.interactive);
    result.gridFirstRenderMs.push(grid.first);
    result.gridInteractiveMs.push(grid.interactive);
    if (withEdits) {
      // A row on screen, as a user edits them, a different one each run.
      const drawn = [...grid.host.querySelectorAll<HTMLElement>('[role="row"][data-task-id]')];
      const taskId = drawn[Math.floor(((run + 0.5) * Math.min(drawn.length, 15)) / runs)]?.dataset['taskId'];
      if (!taskId) throw new Error('no row drawn to edit');
      // The edit starts on a quiet page: the grid's own first work must not count towards it.
      await settled();
      result.cellEditMs.push(await timeCellEdit(grid.host, taskId));
      await settled();
    }
    grid.root.unmount();
    grid.host.remove();
  }
  return result;
}
