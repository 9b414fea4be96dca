// Filter reads on the real host through the command runner, and on the browser-only engine.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { scenarioEngines } from '../testing/engines';
import { getFilterMatches, getPlanningFilterMatches, loadFilterCatalogue, parseFilterDocument, type FilterDocument } from './index';

const tagged = (tagId: string): FilterDocument => ({
  version: 2,
  root: { type: 'group', combinator: 'AND', children: [{ type: 'pill', pill: { kind: 'tag', polarity: 'include', tagId } }] },
});

describe.each(scenarioEngines())('filter reads on the $name engine', (engine) => {
  beforeAll(() => engine.start());
  afterAll(() => engine.stop());
  beforeEach(async () => {
    await engine.open('filters');
  });

  it('loads what still exists, with the views whose filter reads', async () => {
    const catalogue = await loadFilterCatalogue();
    expect([...catalogue.existingTagIds].sort()).toEqual(['tag-a', 'tag-b']);
    expect([...catalogue.existingProjectIds].sort()).toEqual(['p-home', 'p-inbox', 'p-routine']);
    expect([...catalogue.existingDomainIds]).toEqual(['d-house']);
    expect([...catalogue.existingViewIds].sort()).toEqual(['v-alpha', 'v-broken', 'v-gone-ref', 'v-not-alpha']);
    expect([...catalogue.savedViews.keys()].sort()).toEqual(['v-alpha', 'v-gone-ref', 'v-not-alpha']);
  });

  it('matches visible tasks in flat order and leaves out the columns only evaluation needs', async () => {
    const rows = await getFilterMatches(tagged('tag-a'));
    expect(rows.map((row) => row.id)).toEqual(['t-1', 't-3', 't-routine']);
    for (const column of ['project_domain_id', 'tag_ids_csv', 'has_blocker_flag']) expect(rows[0]).not.toHaveProperty(column);
    expect(rows[0]).toMatchObject({ title: 'Water plants', is_routine: 0 });
    const blocked = parseFilterDocument(
      '{"version":2,"root":{"type":"group","combinator":"AND","children":[{"type":"pill","pill":{"kind":"has_blocker","polarity":"include"}},{"type":"pill","pill":{"kind":"domain","polarity":"include","domainId":"d-house"}}]}}',
    );
    expect((await getFilterMatches(blocked as FilterDocument)).map((row) => row.id)).toEqual(['t-2']);
    // A deleted tag counts as broken: dropped, so the AND root matches everything visible.
    expect((await getFilterMatches(tagged('tag-gone'))).map((row) => row.id)).toEqual(['t-1', 't-2', 't-3', 't-routine']);
  });

  it('matches each requested view among active tasks outside routines', async () => {
    const { matchesByFilter } = await getPlanningFilterMatches(['v-alpha', 'v-not-alpha', 'v-broken', 'v-deleted', 'v-gone-ref']);
    const ids = Object.fromEntries([...matchesByFilter].map(([view, rows]) => [view, rows.map((row) => row.id)]));
    expect(ids).toEqual({ 'v-alpha': ['t-1'], 'v-not-alpha': ['t-2'], 'v-broken': [], 'v-gone-ref': ['t-1', 't-2'] });
    expect((await getPlanningFilterMatches([])).matchesByFilter.size).toBe(0);
  });
});
