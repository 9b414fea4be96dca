import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { query } from '../data';
import {
  clearBrokenTerms,
  createSavedView,
  deleteSavedView,
  filterReferencesEntity,
  findViewsReferencing,
  getSavedViews,
  parseBrokenTerms,
  parseFilterJson,
  renameSavedView,
  setSavedViewDailyPlanning,
  setSavedViewPosition,
  setSavedViewShowInSidebar,
  updateSavedViewFilter,
  type SavedView,
} from './saved-views';
import { scenarioEngines } from './testing/engines';
import { organisationRows } from './testing/organisation-rows';
import { checkUndoRedo } from './testing/scenario';
import { getViewPreference, setViewPreference } from './view-preferences';

const ALL_VIEWS = ['sv-urgent', 'sv-mine', 'sv-nested', 'sv-old-format', 'sv-bad'];
const TAG_FILTER = (tagId: string) =>
  JSON.stringify({
    version: 2,
    root: { type: 'group', combinator: 'AND', children: [{ type: 'pill', pill: { kind: 'tag', polarity: 'include', tagId } }] },
  });

async function view(id: string): Promise<SavedView> {
  const [row] = await query<SavedView>('saved_views.select_saved_views', [id]);
  if (!row) throw new Error(`no view ${id}`);
  return row;
}

function failureOf(promise: Promise<unknown>): Promise<string> {
  return promise.then(
    () => 'resolved',
    (error: unknown) => (error instanceof Error ? error.message : String(error)),
  );
}

describe('filter texts', () => {
  it('reads version 1 as the empty filter with a warning, and refuses what is not a filter', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    expect(parseFilterJson('{"version":1,"tags":["a"]}')).toEqual({
      version: 2,
      root: { type: 'group', combinator: 'AND', children: [] },
    });
    expect(warn).toHaveBeenCalledWith('[saved-views] v1 filter_json coerced to empty v2 filter (§2.5)');
    expect(() => parseFilterJson('{"version":2')).toThrow('filter_json is not valid JSON');
    expect(() => parseFilterJson('{"version":3,"root":{}}')).toThrow();
  });

  it('finds a reference at any depth, by kind', () => {
    const { root } = parseFilterJson(
      JSON.stringify({
        version: 2,
        root: {
          type: 'group',
          combinator: 'AND',
          children: [
            { type: 'pill', pill: { kind: 'tag', polarity: 'include', tagId: 'x' } },
            {
              type: 'group',
              combinator: 'OR',
              children: [{ type: 'group', combinator: 'AND', children: [{ type: 'pill', pill: { kind: 'view', polarity: 'exclude', viewId: 'v' } }] }],
            },
          ],
        },
      }),
    );
    expect(filterReferencesEntity(root, 'view', 'v')).toBe(true);
    expect(filterReferencesEntity(root, 'tag', 'v')).toBe(false);
    expect(filterReferencesEntity(root, 'tag', 'x')).toBe(true);
    expect(filterReferencesEntity(root, 'view', 'x')).toBe(false);
  });

  it.each([
    [null, []],
    ['not json', []],
    ['{"kind":"tag"}', []],
    ['[{"kind":"view","id":"v","label":"V","removedAt":"t"}]', [{ kind: 'view', id: 'v', label: 'V', removedAt: 't' }]],
  ])('parses broken terms of %j', (text, terms) => {
    expect(parseBrokenTerms(text)).toEqual(terms);
  });
});

for (const engine of scenarioEngines()) {
  describe(`saved views on the ${engine.name} database`, () => {
    beforeAll(() => engine.start());
    afterAll(() => engine.stop());
    beforeEach(async () => {
      await engine.open('organisation');
      vi.spyOn(console, 'warn').mockImplementation(() => {});
    });

    it('creates a trimmed view after every live one and keeps a version-1 text as it is', async () => {
      const made: string[] = [];
      const { result } = await checkUndoRedo(
        organisationRows(() => ({ views: [...ALL_VIEWS, ...made] })),
        async () => {
          const created = await createSavedView({ name: '  Focus  ', filter_json: '{"version":1}' });
          made.push(created.data.id);
          return created;
        },
      );
      expect(result.data).toMatchObject({ name: 'Focus', filter_json: '{"version":1}', position: 'a5', show_in_sidebar: 1 });
      expect(result.undoEntry).toMatchObject({ label: 'Created view "Focus"', entityType: 'saved_view', toastClass: 'add' });
      expect((await getSavedViews()).map((v) => v.id).at(-1)).toBe(result.data.id);
      expect(await failureOf(createSavedView({ name: 'X', filter_json: '{' }))).toBe('filter_json is not valid JSON');
      await expect(createSavedView({ name: '   ', filter_json: TAG_FILTER('tag-mine') })).rejects.toThrow();
    });

    it('renames, changes the filter, the sidebar flag and the order with exact undo', async () => {
      const read = organisationRows(() => ({ views: ALL_VIEWS }));
      expect((await checkUndoRedo(read, () => renameSavedView('sv-mine', ' Ours '))).entry.label).toBe('Renamed view to "Ours"');
      expect((await view('sv-mine')).name).toBe('Ours');
      expect(await failureOf(renameSavedView('sv-none', '   '))).toBe('Saved view name cannot be empty');
      expect(await failureOf(renameSavedView('sv-none', 'x'))).toBe('Saved view not found');
      expect((await checkUndoRedo(read, () => updateSavedViewFilter('sv-urgent', TAG_FILTER('tag-mine')))).entry.label).toBe(
        'Updated view "Urgent"',
      );
      expect(await failureOf(updateSavedViewFilter('sv-urgent', 'nope'))).toBe('filter_json is not valid JSON');
      expect((await checkUndoRedo(read, () => setSavedViewShowInSidebar('sv-urgent', 0))).entry.label).toBe(
        'View hidden in sidebar',
      );
      expect((await checkUndoRedo(read, () => setSavedViewPosition('sv-bad', 'Zz'))).entry.label).toBe('Reordered filter');
      expect((await getSavedViews())[0]?.id).toBe('sv-bad');
    });

    it('removes a view and gives the views that refer to it, however deep, the notice', async () => {
      expect((await findViewsReferencing('view', 'sv-urgent')).map((v) => v.id)).toEqual(['sv-nested']);
      // A view whose filter no longer parses is left out; version 1 reads as empty.
      expect((await findViewsReferencing('tag', 'tag-urgent')).map((v) => v.id)).toEqual(['sv-urgent']);
      const { entry } = await checkUndoRedo(organisationRows(() => ({ views: ALL_VIEWS })), () => deleteSavedView('sv-urgent'));
      expect(entry).toMatchObject({ label: 'Removed saved view', toastClass: 'remove' });
      expect(parseBrokenTerms((await view('sv-nested')).broken_terms)).toEqual([
        { kind: 'view', id: 'sv-urgent', label: 'Urgent', removedAt: expect.any(String) },
      ]);
      expect(await failureOf(deleteSavedView('sv-urgent'))).toBe('Saved view not found');
    });

    it('clears the notices and undoes that', async () => {
      const { entry } = await checkUndoRedo(organisationRows(() => ({ views: ALL_VIEWS })), () => clearBrokenTerms('sv-mine'));
      expect(entry.label).toBe('Cleared broken-dependency notice');
      expect((await view('sv-mine')).broken_terms).toBeNull();
    });

    it('turns daily planning on and off; off also drops the choice, and undo brings both back', async () => {
      const read = organisationRows(() => ({ views: ALL_VIEWS }));
      const on = await checkUndoRedo(read, () => setSavedViewDailyPlanning('sv-urgent', true));
      expect(on.entry.label).toBe('Daily-planning enabled for view');
      // The choice is the planning sheet's; give it one so switching off has something to drop.
      await (await import('../data')).systemMutate('planning.update_saved_views', [1, 'sv-urgent']);
      const off = await checkUndoRedo(read, () => setSavedViewDailyPlanning('sv-urgent', false));
      expect(off.entry.label).toBe('Daily-planning disabled for view');
      expect(off.before['saved_views']?.find((v) => v['id'] === 'sv-urgent')).toMatchObject({
        available_in_daily_planning: 1,
        daily_planning_selected: 1,
      });
      expect(await view('sv-urgent')).toMatchObject({ available_in_daily_planning: 0, daily_planning_selected: 0 });
    });

    it('keeps one view preference row per key, written in call order, and revives a removed one', async () => {
      expect(await getViewPreference('project', 'p-work', 'view_mode')).toBeNull();
      await Promise.all(['tree', 'flat', 'tree', 'flat'].map((value) => setViewPreference('project', 'p-work', 'view_mode', value)));
      expect(await getViewPreference('project', 'p-work', 'view_mode')).toBe('flat');
      await setViewPreference('project', 'p-work', 'view_mode', 'tree');
      await setViewPreference('app', 'global', 'panel_width_percent', '40');
      expect(await getViewPreference('project', 'p-work', 'view_mode')).toBe('tree');
      expect(await getViewPreference('app', 'global', 'panel_width_percent')).toBe('40');
      // The removed row of this key holds the unique index; the write takes it over.
      expect(await getViewPreference('project', 'p-home', 'view_mode')).toBeNull();
      await setViewPreference('project', 'p-home', 'view_mode', 'tree');
      expect(await getViewPreference('project', 'p-home', 'view_mode')).toBe('tree');
    });
  });
}
