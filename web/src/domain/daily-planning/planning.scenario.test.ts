// The daily plan on the real host through the command runner and on the browser-only engine:
// applied, undone and redone with the touched rows compared. The clock is pinned to Wednesday 2024-03-06 09:00.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { getDatabase, LOCAL_USER_ID, query, type Row } from '../../data';
import { scenarioEngines } from '../testing/engines';
import { checkUndoRedo, idSet, taskRows, type Snapshot } from '../testing/scenario';
import { applyDailyPlan, getPlanningProjects, getPlanningTasksByIds, recomputeBelowFold, updatePlanningProject } from './index';

const NOW = new Date(2024, 2, 6, 9, 0, 0);

function rowOf(snapshot: Snapshot, id: string): Row | undefined {
  return snapshot['tasks']?.find((task) => task['id'] === id);
}

describe.each(scenarioEngines())('daily planning on the $name engine', (engine) => {
  const ids = idSet('h-old', 'f1', 'n1', 'n2', 'n3', 'n4', 'm1');
  const tasksRead = taskRows(() => ids.list());
  const read = async (): Promise<Snapshot> => ({
    ...(await tasksRead()),
    saved_views: await query('planning.select_saved_views_by_ids', ['v-alpha', 'v-other']),
  });

  beforeAll(() => engine.start());
  afterAll(() => engine.stop());
  beforeEach(async () => {
    vi.useFakeTimers({ now: NOW, toFake: ['Date'] });
    await engine.open('planning');
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it('fills the list from projects, the routine and a view; undo puts every key and flag back', async () => {
    let progressId = '';
    const { after, result } = await checkUndoRedo(read, async () => {
      const planned = await applyDailyPlan(
        [
          { projectId: 'p-home', enabled: true, taskCount: 3 },
          { projectId: 'p-routine', enabled: true, taskCount: 1 },
          { projectId: 'p-other', enabled: false, taskCount: 3 },
        ],
        [
          { filterId: 'v-alpha', selected: true },
          { filterId: 'v-other', selected: false },
        ],
      );
      const insert = planned.undoEntry.forwardOps.find((op) => op.operationId === 'planning.insert_into_tasks');
      progressId = String(insert?.params[0]);
      ids.add(progressId);
      return planned;
    });
    expect(result.undoEntry.label).toBe('Planned daily tasks');
    const key = (id: string) => rowOf(after, id)?.['daily_position'];
    // Chosen again keeps its key; not chosen leaves; newcomers and the progress task follow in order.
    expect([key('n1'), key('h-old'), key('n3'), key('m1')]).toEqual(['a5', null, null, null]);
    expect([key('n2'), key('f1'), key(progressId)]).toEqual(['a6', 'a7', 'a8']);
    const progress = rowOf(after, progressId);
    expect([progress?.['title'], progress?.['is_progress'], progress?.['project_id'], progress?.['state']]).toEqual([
      'Work on Home',
      1,
      'p-home',
      'active',
    ]);
    // The tree key comes from the project's top level, not from today's list.
    expect(String(progress?.['tree_position']) > 'a3').toBe(true);
    expect(String(progress?.['tree_position'])).not.toBe('a8');
    // A routine pointer that starts later is not placed, but its dismissal is cleared.
    expect(rowOf(after, 'm1')?.['removed_from_daily_on']).toBeNull();
    expect(after['saved_views']).toEqual([
      { id: 'v-alpha', daily_planning_selected: 1 },
      { id: 'v-other', daily_planning_selected: 0 },
    ]);
    // 100 + 100 fit the 200-minute budget; the rest is below the fold.
    expect(['n1', 'n2', 'f1', progressId].map((id) => rowOf(after, id)?.['is_below_fold'])).toEqual([0, 0, 1, 1]);
    const projects = await query<{ id: string; planning_enabled: number }>('planning.select_projects_2', [LOCAL_USER_ID]);
    expect(Object.fromEntries(projects.map((p) => [p.id, p.planning_enabled]))).toMatchObject({ 'p-home': 1, 'p-routine': 1, 'p-other': 0 });
  });

  it('with one task and a progress task it takes only the progress task', async () => {
    const { undoEntry } = await applyDailyPlan([{ projectId: 'p-empty', enabled: true, taskCount: 1 }, { projectId: 'p-home', enabled: true, taskCount: 1 }]);
    const titles = undoEntry.forwardOps.filter((op) => op.operationId === 'planning.insert_into_tasks').map((op) => op.params[3]);
    expect(titles).toEqual(['Work on Project', 'Work on Home']);
    const keyed = undoEntry.forwardOps.filter((op) => op.operationId === 'planning.update_tasks_2' && op.params[0] !== null);
    expect(keyed).toEqual([]);
  });

  it('offers the projects in planning and the others apart', async () => {
    const { yourProjects, otherProjects } = await getPlanningProjects();
    expect(yourProjects.map((p) => [p.id, p.hasNewTasks])).toEqual([
      ['p-inbox', 1],
      ['p-home', 1],
      ['p-other', 0],
    ]);
    expect(otherProjects.map((p) => p.id)).toEqual(['p-routine', 'p-empty']);
    const recurring = await getPlanningTasksByIds(['p-routine', 'p-home']);
    expect([...recurring.keys()]).toEqual(['p-routine']);
    expect((await getPlanningTasksByIds([])).size).toBe(0);
  });

  it('writes planning settings and refuses what it does not know', async () => {
    await updatePlanningProject('p-home', { planning_task_count: 5, planning_mode: 'time', planning_time_allocation: undefined });
    const home = (await query<Row>('planning.select_projects_2', [LOCAL_USER_ID])).find((p) => p['id'] === 'p-home');
    expect([home?.['planning_task_count'], home?.['planning_mode']]).toEqual([5, 'time']);
    await expect(updatePlanningProject('p-home', { planning_task_count: 10 })).rejects.toThrow();
    await expect(updatePlanningProject('p-home', { colour: 'red' } as never)).rejects.toThrow('Invalid column: colour');
  });

  it('recomputes only the below-fold flags that change', async () => {
    const ops = await recomputeBelowFold(getDatabase());
    // The list is h-old (no estimate) and n1 (100): both fit, so only h-old's stale flag changes.
    expect(ops.forwardOps).toEqual([{ operationId: 'planning.update_tasks', params: [0, 'h-old'] }]);
    expect(ops.reverseOps).toEqual([{ operationId: 'planning.update_tasks', params: [1, 'h-old'] }]);
  });
});
