import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { createProject } from '../../domain/projects';
import { rebuildSearchIndex } from '../../domain/search';
import { createTask } from '../../domain/task-creation';
import { deleteTask } from '../../domain/task-deletion';
import { hostEngine, hostEngineReady, SCENARIO_TIMEOUT } from '../../domain/testing/engines';
import { loadExcludedParentIds, searchParentCandidates } from './parent-search';

describe.skipIf(!hostEngineReady)('the parent search on the desktop host', { timeout: SCENARIO_TIMEOUT }, () => {
  const engine = hostEngine();
  beforeAll(() => engine.start(), SCENARIO_TIMEOUT);
  afterAll(() => engine.stop());

  it('offers tasks of the same project only, never the task itself or anything below it', async () => {
    await engine.open();
    const home = (await createProject({ name: 'Home' })).data.id;
    const work = (await createProject({ name: 'Work' })).data.id;
    const task = async (title: string, projectId: string, parent?: string) =>
      (await createTask({ title, project_id: projectId, ...(parent ? { parent_task_id: parent } : {}) })).data.id;
    const root = await task('Paint root', home);
    const child = await task('Paint child', home, root);
    const grandchild = await task('Paint grandchild', home, child);
    const gone = await task('Paint gone', home, child);
    const sibling = await task('Paint sibling', home);
    await task('Paint elsewhere', work);
    await deleteTask(gone);
    await rebuildSearchIndex();

    const excluded = await loadExcludedParentIds(root);
    expect([...excluded].sort()).toEqual([root, child, grandchild].sort());
    const offered = await searchParentCandidates('paint', home, excluded);
    expect(offered.map((hit) => hit.id)).toEqual([sibling]);
  });
});
