import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { getDatabase } from '../data';
import { createDomain, deleteDomain, getDomains, updateDomain } from './domains';
import {
  changeProjectState,
  createProject,
  deleteProject,
  getInboxProject,
  getLandingPageProjects,
  getProject,
  getProjectInfoBatch,
  getProjectsByStatus,
  getProjectTaskCount,
  getVisibleProjects,
  hasAnyProjectsOfType,
  initializeInboxProject,
  loadProjectStatus,
  projectInitials,
  reparentProject,
  reparentToastText,
  recallFromInvisible,
  setProjectStateUnrestricted,
  updateProject,
  updateProjectStatus,
  type Project,
} from './projects';
import { searchFTS } from './search';
import { readTaskRow } from './task-reads';
import { scenarioEngines } from './testing/engines';
import { failureOf, organisationRows } from './testing/organisation-rows';
import { undoStore } from './undo-store';
import { checkUndoRedo } from './testing/scenario';

const ALL_PROJECTS = ['p-inbox', 'p-work', 'p-home', 'p-routine', 'p-hidden', 'p-shelf', 'p-gone'];
const ALL_TASKS = ['t-report', 't-outline', 't-draft', 't-figures', 't-slides', 't-call', 't-old', 't-dishes', 't-archived', 't-shelf-gone'];

async function project(id: string): Promise<Project> {
  const row = await getProject(id);
  if (!row) throw new Error(`no project ${id}`);
  return row;
}

it.each([
  [0, 'Moved "Plan" to "Home"'],
  [1, 'Moved "Plan" + 1 subtask to "Home"'],
  [2, 'Moved "Plan" + 2 subtasks to "Home"'],
])('the move toast for %i descendants reads %j', (count, text) => {
  expect(reparentToastText('Plan', count, 'Home')).toBe(text);
});

it.each([
  ['Make it so now', 'MI'],
  ['  deep\twork  ', 'DW'],
  ['x', 'X'],
  ['', ''],
])('initials of %j are %j', (name, initials) => {
  expect(projectInitials(name)).toBe(initials);
});

for (const engine of scenarioEngines()) {
  describe(`projects and domains on the ${engine.name} database`, () => {
    beforeAll(() => engine.start());
    afterAll(() => engine.stop());
    beforeEach(async () => {
      await engine.open('organisation');
    });

    it('makes the Inbox once', async () => {
      await engine.open('empty');
      expect(await getInboxProject()).toBeNull();
      await initializeInboxProject();
      await initializeInboxProject();
      expect(await getVisibleProjects()).toEqual([
        expect.objectContaining({ name: 'Inbox', is_inbox: 1, status: 'active', position: 'a0', user_id: 'local-user' }),
      ]);
    });

    it('reads projects by kind, state and id', async () => {
      expect((await getVisibleProjects()).map((p) => p.id)).toEqual(['p-inbox', 'p-work', 'p-home', 'p-routine', 'p-shelf']);
      expect((await getProjectsByStatus('active')).map((p) => p.id)).toEqual(['p-inbox', 'p-work', 'p-home', 'p-routine']);
      expect((await recallFromInvisible()).map((p) => p.id)).toEqual(['p-hidden']);
      expect(
        (await getLandingPageProjects({ projectType: 'standard', includeCompleted: true, includeInvisible: true })).map((p) => p.id),
      ).toEqual(['p-work', 'p-home', 'p-shelf', 'p-hidden']);
      expect(await hasAnyProjectsOfType('routine')).toBe(true);
      expect((await getInboxProject())?.id).toBe('p-inbox');
      expect((await getProject('p-gone'))?.deleted_at).not.toBeNull();
      // Archived tasks count, removed ones do not.
      expect(await getProjectTaskCount('p-home')).toBe(2);
      expect(await getProjectTaskCount('p-shelf')).toBe(0);
      const info = await getProjectInfoBatch(['p-work', 'p-home', 'p-gone']);
      expect(Object.fromEntries(info)).toEqual({
        'p-work': { name: 'Work', color: '#3b82f6', initials: 'W' },
        'p-home': { name: 'Home', color: null, initials: 'H' },
        'p-gone': { name: 'Gone', color: '#3b82f6', initials: 'G' },
      });
      const select = vi.spyOn(getDatabase(), 'select');
      expect(await getProjectInfoBatch([])).toEqual(new Map());
      expect(select).not.toHaveBeenCalled();
      expect(await failureOf(loadProjectStatus('p-none'))).toBe('Project not found');
    });

    it('creates a project after every live one, the invisible included, with exact undo', async () => {
      const made: string[] = [];
      const { result } = await checkUndoRedo(
        organisationRows(() => ({ projects: [...ALL_PROJECTS, ...made] })),
        async () => {
          const created = await createProject({ name: 'Garden', domain_id: 'd-health', project_type: 'routine' });
          made.push(created.data.id);
          return created;
        },
      );
      expect(result.data).toMatchObject({ name: 'Garden', position: 'aA', domain_id: 'd-health', project_type: 'routine', status: 'active' });
      expect(result.undoEntry).toMatchObject({ label: 'Created Garden', entityType: 'project', toastClass: 'add' });
      await expect(createProject({ name: '' })).rejects.toThrow();
    });

    it('updates the columns given, in their order, and guards the Inbox and the type', async () => {
      const read = organisationRows(() => ({ projects: ALL_PROJECTS }));
      const rename = await checkUndoRedo(read, () => updateProject('p-work', { name: 'Job', description: null, domain_id: undefined }));
      expect(rename.entry.label).toBe('Updated Work');
      expect(rename.entry.forwardOps[0]).toEqual({
        operationId: 'projects.update_projects',
        params: ['Job', null, 'p-work'],
        identifiers: { set_clause: 'name,description' },
      });
      await checkUndoRedo(read, () => updateProject('p-inbox', { description: 'Loose ends', domain_id: 'd-health' }));
      await checkUndoRedo(read, () => updateProject('p-shelf', { project_type: 'routine' }));
      expect((await project('p-shelf')).project_type).toBe('routine');
      expect(await failureOf(updateProject('p-inbox', { name: 'Mine' }))).toBe('Inbox project cannot be renamed');
      expect(await failureOf(updateProject('p-inbox', { project_type: 'routine' }))).toBe('Inbox project cannot change project_type');
      expect(await failureOf(updateProject('p-home', { project_type: 'routine' }))).toBe(
        'cannot change project_type on a project with existing tasks (immutable with tasks)',
      );
      expect(await failureOf(updateProject('p-work', { status: 'active' }))).toBe('Invalid column: status');
      expect(await failureOf(updateProject('p-none', { name: 'x' }))).toBe('Project not found');
      const execute = vi.spyOn(getDatabase(), 'execute');
      expect(await updateProject('p-work', {})).toEqual({ data: undefined, undoEntry: null });
      expect(await updateProject('p-work', { name: undefined })).toEqual({ data: undefined, undoEntry: null });
      expect(execute).not.toHaveBeenCalled();
    });

    it('moves projects through their states; completing stores the database time and undo the old one', async () => {
      const read = organisationRows(() => ({ projects: ALL_PROJECTS }));
      const done = await checkUndoRedo(read, () => changeProjectState('p-work', 'completed'));
      expect(done.entry).toMatchObject({ label: 'Work → completed', toastClass: 'remove' });
      expect((await project('p-work')).completed_at).toMatch(/^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$/);
      const reopened = await checkUndoRedo(read, () => changeProjectState('p-shelf', 'active'));
      expect(reopened.before['projects']?.find((p) => p['id'] === 'p-shelf')?.['completed_at']).toBe('2024-03-01 09:00:00');
      expect((await project('p-shelf')).completed_at).toBeNull();
      await changeProjectState('p-shelf', 'invisible');
      await setProjectStateUnrestricted('p-shelf', 'completed');
      expect(await failureOf(changeProjectState('p-shelf', 'shelved'))).toBe('Cannot transition from completed to shelved');
      await checkUndoRedo(read, async () => {
        const result = await setProjectStateUnrestricted('p-shelf', 'shelved');
        return { undoEntry: result.undoEntry };
      });
      expect(await setProjectStateUnrestricted('p-shelf', 'shelved')).toEqual({ data: undefined, undoEntry: null });
      expect(await failureOf(changeProjectState('p-inbox', 'shelved'))).toBe('Inbox project state cannot be changed');
      expect(await failureOf(setProjectStateUnrestricted('p-inbox', 'shelved'))).toBe('Inbox project state cannot be changed');
    });

    it('saves the narrative only over the version it was read at', async () => {
      const read = organisationRows(() => ({ projects: ALL_PROJECTS }));
      const first = await checkUndoRedo(read, () => updateProjectStatus('p-work', '# Plan', null));
      expect(first.result).toMatchObject({ rowsAffected: 1, newUpdatedAt: expect.stringMatching(/^\d{4}-\d{2}-\d{2}T.*Z$/) });
      expect(first.entry.label).toBe('Updated project notes');
      const version = first.result.newUpdatedAt;
      expect(await loadProjectStatus('p-work')).toEqual({ value: '# Plan', version });
      expect(await updateProjectStatus('p-work', 'stale', null)).toEqual({ rowsAffected: 0, newUpdatedAt: null, undoEntry: null });
      expect((await updateProjectStatus('p-work', '# Plan 2', version)).rowsAffected).toBe(1);
      expect((await loadProjectStatus('p-work')).value).toBe('# Plan 2');
      expect(await failureOf(updateProjectStatus('p-none', 'x', null))).toBe('Project not found');
    });

    it.skipIf(!engine.hasSearch)('keeps the project findable by its new description and notes', async () => {
      await updateProject('p-work', { description: 'Quarterly numbers' });
      await updateProjectStatus('p-work', 'Ask about the zeppelin budget', null);
      expect((await searchFTS('quarterly')).projects.map((p) => p.id)).toEqual(['p-work']);
      expect((await searchFTS('zeppelin')).projects.map((p) => p.id)).toEqual(['p-work']);
    });

    it('removes a project with its live tasks at one time; undo clears exactly those', async () => {
      const { after, entry } = await checkUndoRedo(organisationRows(() => ({ projects: ALL_PROJECTS, tasks: ALL_TASKS })), () =>
        deleteProject('p-work'),
      );
      expect(entry).toMatchObject({ label: 'Removed Work', toastClass: 'remove' });
      const stamps = new Set([
        after['projects']?.find((p) => p['id'] === 'p-work')?.['deleted_at'],
        ...(after['tasks'] ?? []).filter((t) => t['id'] !== 't-old' && t['project_id'] === 'p-work').map((t) => t['deleted_at']),
      ]);
      expect(stamps.size).toBe(1);
      expect(after['tasks']?.find((t) => t['id'] === 't-old')?.['deleted_at']).toBe('2024-01-02 00:00:00');
      expect(await failureOf(deleteProject('p-inbox'))).toBe('Inbox project cannot be deleted');
    });

    it('refuses a removal whose tasks cannot be listed, and removes nothing', async () => {
      const db = getDatabase();
      const select = db.select.bind(db);
      vi.spyOn(db, 'select').mockImplementation((operation, params, identifiers) =>
        operation === 'projects.select_tasks_2' ? Promise.reject('database is locked') : select(operation, params, identifiers),
      );
      expect(await failureOf(deleteProject('p-home'))).toBe('Could not list the tasks of Home, so nothing was removed: database is locked');
      vi.mocked(db.select).mockImplementation((operation, params, identifiers) =>
        operation === 'domains.select_projects' ? Promise.reject('disk I/O error') : select(operation, params, identifiers),
      );
      expect(await failureOf(deleteDomain('d-career'))).toBe('Could not list the projects of Career, so nothing was removed: disk I/O error');
      vi.mocked(db.select).mockRestore();
      expect((await project('p-home')).deleted_at).toBeNull();
      expect((await project('p-work')).domain_id).toBe('d-career');
    });

    it('moves a task with its subtasks; the toast undoes that move even when another change came after', async () => {
      const store = undoStore;
      store.clear();
      const moved = await reparentProject('t-report', 'Write report', 'p-home', { pushUndo: store.push });
      expect(moved?.message).toBe('Moved "Write report" + 3 subtasks to "Home"');
      expect((await readTaskRow('t-figures'))?.project_id).toBe('p-home');
      const later = await updateProject('p-home', { name: 'House' });
      if (later.undoEntry) store.push(later.undoEntry);
      moved?.undo();
      // On the host the undo can take longer than the default second of vi.waitFor.
      await vi.waitFor(() => expect(undoStore.undoStack.map((e) => e.label)).toEqual(['Updated Home']), { timeout: 10_000 });
      expect((await readTaskRow('t-figures'))?.project_id).toBe('p-work');
      expect((await readTaskRow('t-report'))?.project_id).toBe('p-work');
      expect((await project('p-home')).name).toBe('House');
      // Once that move is gone, the button does nothing.
      moved?.undo();
      await undoStore.undo();
      expect((await project('p-home')).name).toBe('Home');
      expect((await readTaskRow('t-report'))?.project_id).toBe('p-work');
    });

    it('creates, renames and removes domains; undoing a removal puts every project back in it', async () => {
      const made: string[] = [];
      const read = organisationRows(() => ({ domains: ['d-health', 'd-career', ...made], projects: ALL_PROJECTS }));
      const created = await checkUndoRedo(read, async () => {
        const result = await createDomain({ name: 'Family', color: '#f97316' });
        made.push(result.data.id);
        return result;
      });
      expect(created.result.data).toMatchObject({ name: 'Family', color: '#f97316', position: 'a2' });
      expect((await getDomains()).map((d) => d.name)).toEqual(['Health', 'Career', 'Family']);
      const renamed = await checkUndoRedo(read, () => updateDomain('d-career', { name: 'Jobs', color: '#000000' }));
      expect(renamed.entry.label).toBe('Updated Career');
      expect(await failureOf(updateDomain('d-career', { position: 'a0' }))).toBe('Invalid column: position');
      expect(await updateDomain('d-career', { name: undefined })).toEqual({ data: undefined, undoEntry: null });
      expect(await failureOf(updateDomain('d-none', { name: 'x' }))).toBe('Domain not found');
      await expect(createDomain({ name: 'No colour', color: '' })).rejects.toThrow();

      const removed = await checkUndoRedo(read, () => deleteDomain('d-career'));
      expect(removed.entry).toMatchObject({ label: 'Removed Jobs', entityType: 'domain', toastClass: 'remove' });
      const detached = (removed.after['projects'] ?? []).filter((p) => ['p-work', 'p-hidden', 'p-gone'].includes(String(p['id'])));
      expect(detached.map((p) => p['domain_id'])).toEqual([null, null, null]);
      await (await import('./undo-store')).undoStore.undo();
      // The removed project is back in the domain too, so undoing its own removal later finds it there.
      expect((await project('p-gone')).domain_id).toBe('d-career');
    });
  });
}
