import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { getDatabase, query, type Operation, type Row } from '../data';
import { parseBrokenTerms, type SavedView } from './saved-views';
import { buildJunctionRowRecreateOp, captureJunctionRows } from './tag-junction-restore';
import {
  applyTagToProject,
  applyTagToTask,
  createTag,
  deleteTag,
  getDirectTagsForTask,
  getTagsForTasks,
  mergeTags,
  removeTagFromTask,
  renameTag,
  searchTags,
  setTagInheritable,
  setTagPosition,
  setTagShowInSidebar,
  type Tag,
} from './tags';
import { createTask } from './task-creation';
import { scenarioEngines } from './testing/engines';
import { failureOf, organisationRows } from './testing/organisation-rows';
import { checkUndoRedo } from './testing/scenario';

const ALL_TAGS = ['tag-urgent', 'tag-mine', 'tag-old', 'tag-later'];
const ALL_VIEWS = ['sv-urgent', 'sv-mine', 'sv-nested', 'sv-old-format', 'sv-bad'];

async function tag(id: string): Promise<Tag> {
  const [row] = await query<Tag>('tags.select_tags_4', [id]);
  if (!row) throw new Error(`no tag ${id}`);
  return row;
}

async function tagLinks(table: 'task_tags' | 'project_tags', tagId: string): Promise<Row[]> {
  return query('tag_junction_restore.select_by_table_tag', [tagId], { table });
}

async function view(id: string): Promise<SavedView> {
  const [row] = await query<SavedView>('saved_views.select_saved_views', [id]);
  if (!row) throw new Error(`no view ${id}`);
  return row;
}

/** The table and the whole row that a recreate operation inserts. */
function recreatedRow(op: Operation): { table: string | undefined; row: Record<string, unknown> } {
  expect(op.operationId).toBe('tag_junction_restore.insert_into_table');
  const columns = op.identifiers?.['columns']?.split(',') ?? [];
  return { table: op.identifiers?.['table'], row: Object.fromEntries(columns.map((column, i) => [column, op.params[i]])) };
}

for (const engine of scenarioEngines()) {
  describe(`tags on the ${engine.name} database`, () => {
    beforeAll(() => engine.start());
    afterAll(() => engine.stop());
    beforeEach(async () => {
      await engine.open('organisation');
    });

    it('creates a trimmed lower-case tag after every live one, hidden ones included, with exact undo', async () => {
      const made: string[] = [];
      const { result } = await checkUndoRedo(
        organisationRows(() => ({ tags: [...ALL_TAGS, ...made] })),
        async () => {
          const created = await createTag('  Deep Work ', { inheritable: 0 });
          made.push(created.data.id);
          return created;
        },
      );
      expect(result.data).toMatchObject({ name: 'deep work', position: 'a4', inheritable: 0, show_in_sidebar: 1 });
      expect(result.undoEntry).toMatchObject({ label: 'Created tag deep work', entityType: 'tag', toastClass: 'add' });
      expect(await failureOf(createTag('DEEP WORK'))).toBe('Tag "deep work" already exists');
      expect(await failureOf(createTag('   '))).toBe('Tag name cannot be empty');
      // A removed tag's name is free again.
      expect((await createTag('Old')).data.name).toBe('old');
    });

    it('renames, also to its own name, and refuses a name another live tag has', async () => {
      const { entry } = await checkUndoRedo(organisationRows(() => ({ tags: ALL_TAGS })), () => renameTag('tag-mine', ' Yours '));
      expect(entry.label).toBe('Renamed tag to "yours"');
      expect((await tag('tag-mine')).name).toBe('yours');
      await expect(renameTag('tag-urgent', 'URGENT')).resolves.toBeTruthy();
      expect(await failureOf(renameTag('tag-urgent', 'yours'))).toBe('A tag with that name already exists');
      expect(await failureOf(renameTag('tag-none', 'x'))).toBe('Tag not found');
      await expect(renameTag('tag-urgent', '  ')).rejects.toThrow();
      expect((await tag('tag-urgent')).name).toBe('urgent');
    });

    it('removes a tag and tells the views that refer to it; undo restores their notices, null included', async () => {
      const before = await view('sv-urgent');
      const { entry } = await checkUndoRedo(organisationRows(() => ({ tags: ALL_TAGS, views: ALL_VIEWS })), () =>
        deleteTag('tag-urgent'),
      );
      expect(entry).toMatchObject({ label: 'Removed tag urgent', toastClass: 'remove' });
      expect(before.broken_terms).toBeNull();
      expect(parseBrokenTerms((await view('sv-urgent')).broken_terms)).toEqual([
        { kind: 'tag', id: 'tag-urgent', label: 'urgent', removedAt: expect.stringMatching(/^\d{4}-\d{2}-\d{2}T/) },
      ]);
      // The nested view names the view, not the tag; the others name other tags.
      for (const id of ['sv-nested', 'sv-mine', 'sv-old-format', 'sv-bad']) {
        expect((await view(id)).broken_terms, id).toEqual(id === 'sv-mine' ? expect.stringContaining('tag-x') : null);
      }
      expect(await failureOf(applyTagToTask('t-dishes', 'tag-urgent'))).toBe('Tag not found');
    });

    it('applies a tag once; applying it again changes nothing and undoing that leaves it', async () => {
      const fresh = await checkUndoRedo(organisationRows(() => ({ tags: ALL_TAGS })), () =>
        applyTagToTask('t-dishes', 'tag-urgent'),
      );
      expect(fresh.entry).toMatchObject({ label: 'Tagged task', entityType: 'task', entityId: 't-dishes' });
      const again = await checkUndoRedo(
        organisationRows(() => ({ tags: ALL_TAGS })),
        () => applyTagToTask('t-report', 'tag-urgent'),
        { unchanged: true },
      );
      expect(again.entry.reverseOps).toEqual([]);
      expect((await tagLinks('task_tags', 'tag-urgent')).find((r) => r['task_id'] === 't-report')).toMatchObject({
        created_at: '2024-02-01 10:00:00',
      });
      expect(await failureOf(applyTagToTask('t-dishes', 'tag-old'))).toBe('Tag not found');
      expect(await failureOf(applyTagToTask('t-old', 'tag-urgent'))).toBe('Task not found');
      expect(await failureOf(applyTagToProject('p-gone', 'tag-urgent'))).toBe('Project not found');
      const project = await checkUndoRedo(organisationRows(() => ({ tags: ALL_TAGS })), () =>
        applyTagToProject('p-routine', 'tag-mine'),
      );
      expect(project.entry).toMatchObject({ label: 'Tagged project', entityType: 'project' });
    });

    it('takes a tag off a task and gives the very row back on undo', async () => {
      const { entry } = await checkUndoRedo(organisationRows(() => ({ tags: ALL_TAGS })), () =>
        removeTagFromTask('t-slides', 'tag-mine'),
      );
      expect(entry).toMatchObject({ label: 'Untagged task', toastClass: 'remove' });
      expect(entry.reverseOps.map(recreatedRow)).toEqual([
        { table: 'task_tags', row: { task_id: 't-slides', tag_id: 'tag-mine', created_at: '2024-02-03 10:00:00' } },
      ]);
    });

    it('merges one tag into another with exact undo, and the views of the removed tag hear of it', async () => {
      const { entry, after } = await checkUndoRedo(organisationRows(() => ({ tags: ALL_TAGS, views: ALL_VIEWS })), () =>
        mergeTags('tag-mine', 'tag-urgent'),
      );
      expect(entry).toMatchObject({ label: 'Merged "mine" into "urgent"', entityId: 'tag-mine', toastClass: 'remove' });
      const urgentTasks = (after['task_tags'] ?? []).filter((r) => r['tag_id'] === 'tag-urgent');
      expect(urgentTasks.map((r) => r['task_id']).sort()).toEqual(['t-call', 't-report', 't-slides']);
      // The task that had both keeps the target's own row; the one that gained it is stamped now.
      expect(urgentTasks.find((r) => r['task_id'] === 't-slides')?.['created_at']).toBe('2024-02-02 10:00:00');
      expect(urgentTasks.find((r) => r['task_id'] === 't-call')?.['created_at']).not.toBe('2024-02-04 10:00:00');
      expect((after['task_tags'] ?? []).filter((r) => r['tag_id'] === 'tag-mine')).toEqual([]);
      expect((after['project_tags'] ?? []).filter((r) => r['tag_id'] === 'tag-urgent').map((r) => r['project_id']).sort()).toEqual([
        'p-home',
        'p-work',
      ]);
      expect(parseBrokenTerms((await view('sv-mine')).broken_terms).map((t) => t.id)).toEqual(['tag-x', 'tag-mine']);
      expect(await failureOf(applyTagToTask('t-dishes', 'tag-mine'))).toBe('Tag not found');
    });

    it.each([
      ['tag-old', 'tag-old', 'Source tag not found'],
      ['tag-mine', 'tag-old', 'Target tag not found'],
      ['tag-mine', 'tag-mine', 'Cannot merge a tag with itself'],
    ])('refuses to merge %s into %s', async (source, target, message) => {
      expect(await failureOf(mergeTags(source, target))).toBe(message);
      expect((await tag('tag-mine')).deleted_at).toBeNull();
    });

    it('changes the two flags and the order with exact undo', async () => {
      const read = organisationRows(() => ({ tags: ALL_TAGS }));
      expect((await checkUndoRedo(read, () => setTagInheritable('tag-urgent', 0))).entry.label).toBe('Tag not inheritable');
      expect((await checkUndoRedo(read, () => setTagInheritable('tag-mine', 1))).entry.label).toBe('Tag inheritable');
      expect((await checkUndoRedo(read, () => setTagShowInSidebar('tag-later', 1))).entry.label).toBe('Tag shown in sidebar');
      expect((await checkUndoRedo(read, () => setTagShowInSidebar('tag-urgent', 0))).entry.label).toBe(
        'Tag hidden in sidebar',
      );
      expect((await checkUndoRedo(read, () => setTagPosition('tag-urgent', 'a5'))).entry.label).toBe('Reordered tag');
      expect((await tag('tag-urgent')).position).toBe('a5');
      expect(await failureOf(setTagPosition('tag-none', 'a1'))).toBe('Tag not found');
    });

    it('passes inheritable tags on to new subtasks, and stops once a tag is no longer inheritable', async () => {
      // t-slides carries urgent (inheritable) and mine (not).
      const first = await createTask({ title: 'Speaker notes', project_id: 'p-work', parent_task_id: 't-slides' });
      expect((await getDirectTagsForTask(first.data.id)).map((t) => t.name)).toEqual(['urgent']);
      await setTagInheritable('tag-urgent', 0);
      await setTagInheritable('tag-mine', 1);
      const second = await createTask({ title: 'Handout', project_id: 'p-work', parent_task_id: 't-slides' });
      expect((await getDirectTagsForTask(second.data.id)).map((t) => t.name)).toEqual(['mine']);
    });

    it('finds tags by name with literal wildcards, prefixes first', async () => {
      for (const name of ['a_b', 'axb', 'cab', 'abc']) await createTag(name);
      expect((await searchTags(' A_B ')).map((t) => t.name)).toEqual(['a_b']);
      expect((await searchTags('ab')).map((t) => t.name)).toEqual(['abc', 'cab']);
      expect((await searchTags('%')).map((t) => t.name)).toEqual([]);
      const select = vi.spyOn(getDatabase(), 'select');
      expect(await searchTags('  ')).toEqual([]);
      expect(await getTagsForTasks([])).toEqual(new Map());
      expect(select).not.toHaveBeenCalled();
      const byTask = await getTagsForTasks(['t-slides', 't-dishes']);
      expect(byTask.get('t-slides')?.map((t) => t.name)).toEqual(['urgent', 'mine']);
      expect(byTask.has('t-dishes')).toBe(false);
    });

    it('recreates link rows only from captured ones', async () => {
      const captured = await captureJunctionRows('task_tags', 'tag-urgent', ['t-dishes', 't-report']);
      expect([...captured.keys()]).toEqual(['t-report']);
      const row = captured.get('t-report') as Row;
      expect(recreatedRow(buildJunctionRowRecreateOp('task_tags', row))).toEqual({
        table: 'task_tags',
        row: { task_id: 't-report', tag_id: 'tag-urgent', created_at: '2024-02-01 10:00:00' },
      });
      expect(() => buildJunctionRowRecreateOp('task_tags', { ...row })).toThrow(
        /^buildJunctionRowRecreateOp: this row was not produced by captureJunctionRows, .* pass a captured row\.$/,
      );
      expect(await captureJunctionRows('task_tags', 'tag-urgent', [])).toEqual(new Map());
      expect([...(await captureJunctionRows('project_tags', 'tag-urgent')).keys()]).toEqual(['p-work', 'p-home']);
    });
  });
}
