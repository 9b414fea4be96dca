// Every screen's grid draws its first rows in the view stored for it, never the default first: the
// grids are given the props their screens give them, over a database holding one stored setting.
import { render, waitFor } from '@testing-library/react';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { currentTransport, installTransport } from '../../bridge/invoke';
import { scenarioEngines, SCENARIO_TIMEOUT } from '../../domain/testing/engines';
import { setViewPreference } from '../../domain/view-preferences';
import { DEFAULT_TASK_COLUMN_CONFIG } from '../columns/column-registry';
import type { GridTask } from './grid-task';
import { recordGridBodies } from './testing/grid-bodies';
import { TaskGrid, type TaskGridProps } from './TaskGrid';

function task(id: string, state: GridTask['state'], key: string): GridTask {
  return {
    id, project_id: 'p1', parent_task_id: null, title: `Task ${id}`,
    state, task_type: 'one_off', recurrence_rule: null, energy_level: null, time_estimate: null,
    is_next_action: 0, needs_breakdown: 0, tree_position: key, flat_position: key,
    daily_position: key, is_progress: 0, due_date: null, planned_date: null,
    updated_at: '', deleted_at: null, waiting_for: null, chain_id: null,
    routine_task_state: null, is_below_fold: 0, archived: 0,
    resolved_date: state === 'completed' ? '2026-01-01' : null, start_time: null, is_routine: 0,
  };
}

const TASKS = [task('open', 'active', 'a0'), task('done', 'completed', 'a1')];
const TREE = TASKS.map((row) => ({ ...row, depth: 0, children: [] }));

/** The view settings read through the transport, by key. */
function countViewReads() {
  const inner = currentTransport();
  const keys: unknown[] = [];
  const restore = installTransport({
    invoke: (command, args) => {
      if (args['operation'] === 'view_preferences.select_view_preferences' && Array.isArray(args['params'])) keys.push(args['params'][3]);
      return inner.invoke(command, args);
    },
    ...(inner.listen ? { listen: inner.listen.bind(inner) } : {}),
  });
  return { keys, restore };
}

// The props each screen gives its grid, less the rows.
const SCREENS: { screen: string; props: Partial<TaskGridProps>; entityType: string; stored: [string, string]; drawn: string }[] = [
  { screen: 'a project', props: { showActiveFilter: true }, entityType: 'project', stored: ['view_mode', 'tree'], drawn: 'treegrid without done' },
  { screen: 'a project', props: { showActiveFilter: true }, entityType: 'project', stored: ['active_filter', 'all'], drawn: 'grid with done' },
  { screen: "a task's subtasks", props: { showActiveFilter: true }, entityType: 'task-subtasks', stored: ['active_filter', 'all'], drawn: 'grid with done' },
  {
    screen: 'a filter',
    props: { lockedViewMode: 'flat', showViewToggle: false, showActiveFilter: true, showReady: false },
    entityType: 'tag',
    stored: ['active_filter', 'all'],
    drawn: 'grid with done',
  },
  // Daily offers neither a mode nor a filter: it draws at once and reads nothing.
  {
    screen: 'Daily',
    props: { showViewToggle: false, showReady: false, showActiveFilter: false },
    entityType: 'daily',
    stored: ['view_mode', 'tree'],
    drawn: 'grid with done',
  },
];

for (const engine of scenarioEngines()) {
  describe(`the grids on the ${engine.name} database`, { timeout: SCENARIO_TIMEOUT }, () => {
    beforeAll(() => engine.start(), SCENARIO_TIMEOUT);
    afterAll(() => engine.stop());
    beforeEach(() => engine.open('base'), SCENARIO_TIMEOUT);

    it.each(SCREENS)('$screen draws its first rows with its stored $stored.0', async ({ props, entityType, stored, drawn }) => {
      await setViewPreference(entityType, 'e1', stored[0], stored[1]);
      const reads = countViewReads();
      const seen = recordGridBodies('done');
      try {
        render(
          <TaskGrid
            tasks={TASKS}
            treeNodes={TREE}
            columnConfig={DEFAULT_TASK_COLUMN_CONFIG}
            entityType={entityType}
            entityId="e1"
            ariaLabel="Rows"
            onColumnConfigChanged={() => {}}
            onUpdated={() => {}}
            {...props}
          />,
        );
        await waitFor(() => expect(seen.bodies).toEqual([drawn]));
        await new Promise((resolve) => setTimeout(resolve, 200));
        expect(seen.bodies).toEqual([drawn]);
        // The in-page engine answers without the transport.
        expect(reads.keys.length).toBe(engine.name === 'host' && entityType !== 'daily' ? 3 : 0);
      } finally {
        seen.stop();
        reads.restore();
      }
    });
  });
}
