// A reload after one cell's edit hands the grid a new record for every row; only the edited row
// may draw again, in the flat body and in the tree, whatever the size of the list. And a frame of
// new rows reads their heights only after every row has written its tab stops, so the browser lays
// the page out once for them, not once per row.
import { act, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ReactNode } from 'react';
import type { TaskCellContext } from '../cells';
import { DEFAULT_TASK_COLUMN_CONFIG } from '../columns/column-registry';
import type { GridTask } from './grid-task';
import { gridViewSlot, rememberGridView } from './grid-view-memory';
import { TaskGrid, type GridTreeNode } from './TaskGrid';

const drawn: string[] = [];
vi.mock('../cells', async (importOriginal) => {
  const actual = await importOriginal<typeof import('../cells')>();
  return {
    ...actual,
    renderTaskCell: (id: string, context: TaskCellContext): ReactNode => {
      if (id === 'name') drawn.push(context.task.id);
      return actual.renderTaskCell(id, context);
    },
  };
});

function task(i: number, fields: Partial<GridTask> = {}): GridTask {
  const key = `a${String(i).padStart(3, '0')}`;
  return {
    id: `t${i}`, project_id: 'p1', parent_task_id: null, title: `Task ${i}`,
    state: 'active', task_type: 'one_off', recurrence_rule: null, energy_level: null, time_estimate: null,
    is_next_action: 0, needs_breakdown: 0, tree_position: key, flat_position: key,
    daily_position: null, is_progress: 0, due_date: null, planned_date: null,
    updated_at: '', deleted_at: null, waiting_for: null, chain_id: null,
    routine_task_state: null, is_below_fold: 0, archived: 0,
    resolved_date: null, start_time: null, is_routine: 0,
    ...fields,
  };
}

/** Every row read afresh, as a reload does, with one row's energy changed. */
function reload(count: number, changed: number): GridTask[] {
  return Array.from({ length: count }, (_, i) => task(i, i === changed ? { energy_level: 'high' } : {}));
}

/** Two levels: every fifth task holds the four after it. */
function treeOf(tasks: readonly GridTask[]): GridTreeNode[] {
  const roots: GridTreeNode[] = [];
  tasks.forEach((row, i) => {
    if (i % 5 === 0) roots.push({ ...row, depth: 0, children: [] });
    else roots.at(-1)?.children.push({ ...row, parent_task_id: roots.at(-1)?.id ?? null, depth: 1, children: [] });
  });
  return roots;
}

function Grid({ tasks, tree }: { tasks: GridTask[]; tree: boolean }) {
  return (
    <TaskGrid
      tasks={tasks}
      treeNodes={treeOf(tasks)}
      columnConfig={DEFAULT_TASK_COLUMN_CONFIG}
      entityType="project"
      entityId="p1"
      ariaLabel="Chores"
      onColumnConfigChanged={() => {}}
      onUpdated={() => {}}
      {...(tree ? { lockedViewMode: 'tree' as const } : {})}
    />
  );
}

// Until the rows stop coming: the rows beyond the view follow the first frame a few at a time.
async function settle(): Promise<void> {
  for (let seen = -1; seen !== drawn.length; ) {
    seen = drawn.length;
    await act(async () => new Promise((resolve) => setTimeout(resolve, 50)));
  }
}

beforeEach(() => {
  drawn.length = 0;
  // As a page that read the grid's stored view with its rows: nothing stored.
  rememberGridView(gridViewSlot('project', 'p1'), { viewMode: null, activeFilter: null, readyFilter: null });
});

describe('a reload after one edit', () => {
  it.each([
    { body: 'flat', tree: false },
    { body: 'tree', tree: true },
  ])('draws only the edited row again in the $body body', async ({ tree }) => {
    const count = 30;
    const { rerender } = render(<Grid tasks={reload(count, -1)} tree={tree} />);
    await settle();
    expect(new Set(drawn).size).toBe(count);
    drawn.length = 0;
    rerender(<Grid tasks={reload(count, 7)} tree={tree} />);
    await settle();
    expect(drawn).toEqual(['t7']);
  });
});

describe('the rows of a frame', () => {
  const order: ('read' | 'write')[] = [];
  afterEach(() => {
    vi.restoreAllMocks();
    order.length = 0;
  });

  it.each([
    { body: 'flat', tree: false },
    { body: 'tree', tree: true },
  ])('have their heights read after all their tab stops are written in the $body body', async ({ tree }) => {
    const height = Object.getOwnPropertyDescriptor(HTMLElement.prototype, 'offsetHeight');
    const tabIndex = Object.getOwnPropertyDescriptor(HTMLElement.prototype, 'tabIndex');
    vi.spyOn(HTMLElement.prototype, 'offsetHeight', 'get').mockImplementation(function (this: HTMLElement) {
      if (this.hasAttribute('data-row-index')) order.push('read');
      return height?.get?.call(this) as number;
    });
    vi.spyOn(HTMLElement.prototype, 'tabIndex', 'set').mockImplementation(function (this: HTMLElement, value: number) {
      order.push('write');
      tabIndex?.set?.call(this, value);
    });
    render(<Grid tasks={reload(12, -1)} tree={tree} />);
    // The first frame's work and the microtasks after it; the rows beyond the view come later.
    for (let i = 0; i < 5; i += 1) await Promise.resolve();
    const firstFrame = [...order];
    const firstRead = firstFrame.indexOf('read');
    expect(firstRead).toBeGreaterThan(0);
    expect(firstFrame.slice(firstRead)).not.toContain('write');
  });
});
