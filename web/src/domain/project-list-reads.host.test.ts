// A project's list reads its rows' tags and blocker counts by naming the project, so that they go
// out beside the rows; they must answer what reading them by the rows' ids answers.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { getBlockerCountsByTaskIds, getBlockerCountsForProject } from './blockers';
import { getTagsForProjectTasks, getTagsForTasks } from './tags';
import { getProjectListRows } from './task-reads';
import { scenarioEngines, SCENARIO_TIMEOUT } from './testing/engines';

// Archived, deleted and tagged-with-a-deleted-tag tasks, a hidden, a deleted and a routine project.
const PROJECTS = ['p-inbox', 'p-home', 'p-routine', 'p-hidden', 'p-gone'];

for (const engine of scenarioEngines()) {
  describe(`a project's tags and blocker counts on the ${engine.name} database`, { timeout: SCENARIO_TIMEOUT }, () => {
    beforeAll(async () => {
      await engine.start();
      await engine.open('filters');
    }, SCENARIO_TIMEOUT);
    afterAll(() => engine.stop());

    it.each(PROJECTS)('are those of the rows of %s', async (projectId) => {
      const ids = (await getProjectListRows(projectId)).map((row) => row.id);
      expect(await getTagsForProjectTasks(projectId)).toEqual(await getTagsForTasks(ids));
      expect(await getBlockerCountsForProject(projectId)).toEqual(await getBlockerCountsByTaskIds(ids));
    });

    it('hold the fixture tags and blocker that the page shows', async () => {
      const tags = await getTagsForProjectTasks('p-home');
      expect([...tags.keys()].sort()).toEqual(['t-1', 't-2', 't-archived']);
      expect(tags.get('t-1')?.map((tag) => tag.name)).toEqual(['alpha']);
      expect(await getBlockerCountsForProject('p-home')).toEqual(new Map([['t-2', 1]]));
    });
  });
}
