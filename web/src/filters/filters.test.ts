import { describe, expect, it } from 'vitest';
import type { FilterDocument, Pill } from '../domain/filters';
import type { SavedView } from '../domain/saved-views';
import { buildPredicate, DAYS_INVALID, RANGE_REVERSED, RANGE_INVALID, DATE_INVALID } from './builder/date-check';
import { pillChipText } from './builder/pill-text';
import { ordinalMove } from './management/ordinal-move';
import { forScreen, toStored } from './management/screen-columns';
import { sortTags } from './management/tag-writes';
import type { Tag } from '../domain/tags';
import { brokenNoticeText, dropBrokenPills, referenceProblemText } from './tag-filter/save-checks';

const pillDoc = (...pills: Pill[]): FilterDocument => ({
  version: 2,
  root: { type: 'group', combinator: 'AND', children: pills.map((pill) => ({ type: 'pill', pill })) },
});
const view = (id: string, name: string, filter: FilterDocument) => ({ id, name, filter_json: JSON.stringify(filter) }) as SavedView;
const viewPill = (viewId: string): Pill => ({ kind: 'view', viewId, polarity: 'include' });

describe('pill chip texts', () => {
  it.each<[Pill, string]>([
    [{ kind: 'tag', tagId: '', polarity: 'include' }, 'Tag: pick a tag…'],
    [{ kind: 'estimate', value: 30, polarity: 'exclude' }, '≤ 30 min'],
    [{ kind: 'estimate', value: 15, comparator: 'gte', polarity: 'include' }, '≥ 15 min'],
    [{ kind: 'workflow_status', status: 'not_ready', polarity: 'include' }, 'not ready'],
    [{ kind: 'date', dateType: 'either', predicate: { type: 'within_days', days: 3 }, polarity: 'exclude' }, 'Date: due or planned within 3 days'],
    [{ kind: 'title_contains', text: 'milk', polarity: 'include' }, 'title: "milk"'],
    [{ kind: 'has_waiting_for', polarity: 'exclude' }, 'waiting'],
  ])('%j reads %s', (pill, text) => {
    expect(pillChipText(pill, { tag: (id) => (id === '' ? 'pick a tag…' : null) })).toBe(text);
  });
});

describe('date editor checks', () => {
  const inputs = { days: '7', from: '', to: '', date: '' };
  it.each([
    ['within_days', { ...inputs, days: '-1' }, DAYS_INVALID],
    ['within_days', { ...inputs, days: '2.5' }, DAYS_INVALID],
    ['range', { ...inputs, from: '2025-03-10', to: '2025-03-01' }, RANGE_REVERSED],
    ['range', { ...inputs, from: '2025-02-30', to: '2025-03-01' }, RANGE_INVALID],
    ['specific', { ...inputs, date: '10/03/2025' }, DATE_INVALID],
  ] as const)('%s %j is refused', (type, given, error) => {
    expect(buildPredicate(type, given)).toEqual({ error });
  });
  it('builds the predicate from valid inputs', () => {
    expect(buildPredicate('within_days', { ...inputs, days: '0' })).toEqual({ predicate: { type: 'within_days', days: 0 } });
    expect(buildPredicate('range', { ...inputs, from: '2025-03-01', to: '2025-03-01' })).toEqual({
      predicate: { type: 'range', from: '2025-03-01', to: '2025-03-01' },
    });
  });
});

describe('the reference check before a save', () => {
  it('names the loop through the views, the edited filter as "this filter"', () => {
    const views = [view('a', 'Errands', pillDoc(viewPill('b'))), view('b', 'Shops', pillDoc(viewPill('__unsaved__')))];
    expect(referenceProblemText(pillDoc(viewPill('a')), null, views)).toBe(
      "Can't save — this filter would reference itself through this filter → Errands → Shops → this filter.",
    );
  });
  it('passes a filter without view pills or without a loop', () => {
    expect(referenceProblemText(pillDoc({ kind: 'next_action', polarity: 'include' }), null, [])).toBeNull();
    expect(referenceProblemText(pillDoc(viewPill('a')), 'c', [view('a', 'A', pillDoc())])).toBeNull();
  });
  it('refuses nesting deeper than eight views', () => {
    const views = Array.from({ length: 10 }, (_, i) => view(`v${i}`, `V${i}`, pillDoc(viewPill(`v${i + 1}`))));
    expect(referenceProblemText(pillDoc(viewPill('v0')), null, views)).toMatch(/nest more than 8 saved-view levels/);
  });
});

describe('broken references', () => {
  const gone = { kind: 'tag' as const, id: 't1', label: 'errands', removedAt: '' };
  it('tells of one or several removed items', () => {
    expect(brokenNoticeText([gone])).toBe("The tag 'errands' was deleted and has been removed from this filter.");
    expect(brokenNoticeText([{ ...gone, kind: 'view', label: 'Shops' }])).toBe(
      "The saved view 'Shops' was deleted and has been removed from this filter.",
    );
    expect(brokenNoticeText([gone, gone])).toBe('2 items were deleted and have been removed from this filter.');
  });
  it('drops the pills the notices name, nested ones too, and keeps the rest', () => {
    const tag = (tagId: string): Pill => ({ kind: 'tag', tagId, polarity: 'include' });
    const filter: FilterDocument = {
      version: 2,
      root: { type: 'group', combinator: 'OR', children: [{ type: 'pill', pill: tag('t1') }, { type: 'group', combinator: 'AND', children: [{ type: 'pill', pill: tag('t1') }, { type: 'pill', pill: tag('t2') }] }] },
    };
    expect(dropBrokenPills(filter, [gone]).root.children).toEqual([
      { type: 'group', combinator: 'AND', children: [{ type: 'pill', pill: tag('t2') }] },
    ]);
  });
});

describe('ordinal moves', () => {
  const rows = ['a', 'b', 'c', 'd'].map((id) => ({ id }));
  it.each([
    [0, 2, { beforeId: null, afterId: 'a', ordinal: 1 }],
    [99, 1, { beforeId: 'd', afterId: null, ordinal: 4 }],
    [3, 0, { beforeId: 'c', afterId: 'd', ordinal: 3 }],
    [2, 3, { beforeId: 'a', afterId: 'b', ordinal: 2 }],
  ])('typing %i on the row at %i lands between its neighbours', (typed, index, expected) => {
    expect(ordinalMove(typed, index, rows)).toEqual(expected);
  });
  it('does nothing for the row\'s own place', () => {
    expect(ordinalMove(2, 1, rows)).toBeNull();
  });
});

describe('the shared management layout', () => {
  const stored = { column_order: ['ordinal', 'name', 'daily_plan', 'inherit', 'sidebar'], hidden_columns: ['shown:daily_plan'] };

  it('shows each screen without the column it has no cells for', () => {
    expect(forScreen(stored, 'daily_plan')).toEqual({ column_order: ['ordinal', 'name', 'inherit', 'sidebar'], hidden_columns: ['shown:daily_plan', 'daily_plan'] });
    expect(forScreen(stored, 'inherit').column_order).toEqual(['ordinal', 'name', 'daily_plan', 'sidebar']);
  });

  it("writes one screen's changes without touching the other screen's column", () => {
    const shown = forScreen(stored, 'daily_plan');
    const hidden = toStored({ hidden_columns: [...shown.hidden_columns, 'sidebar'] }, stored, 'daily_plan');
    expect(hidden).toEqual({ hidden_columns: ['sidebar', 'shown:daily_plan'] });
    const moved = toStored({ column_order: ['ordinal', 'inherit', 'name', 'sidebar'] }, stored, 'daily_plan');
    expect(moved).toEqual({ column_order: ['ordinal', 'inherit', 'daily_plan', 'name', 'sidebar'] });
    // Read back on the other screen, its column keeps its own visibility.
    const other = forScreen({ column_order: moved.column_order ?? [], hidden_columns: hidden.hidden_columns ?? [] }, 'inherit');
    expect(other.hidden_columns).toEqual(['sidebar', 'shown:daily_plan', 'inherit']);
  });
});

describe('sorting tags by a header', () => {
  const tag = (name: string, inheritable: number, show_in_sidebar: number) => ({ id: name, name, inheritable, show_in_sidebar, position: '' }) as unknown as Tag;
  const tags = [tag('Beta', 1, 0), tag('alpha', 0, 1), tag('gamma', 1, 1), tag('delta', 0, 0)];
  const names = (list: Tag[]) => list.map((t) => t.name);

  it.each<[Parameters<typeof sortTags>[1], Parameters<typeof sortTags>[2], string[]]>([
    [{ columnId: 'name', direction: 'ascending' }, null, ['alpha', 'Beta', 'delta', 'gamma']],
    [{ columnId: 'inherit', direction: 'ascending' }, null, ['alpha', 'delta', 'Beta', 'gamma']],
    [{ columnId: 'sidebar', direction: 'descending' }, null, ['gamma', 'alpha', 'delta', 'Beta']],
    [{ columnId: 'inherit', direction: 'ascending' }, { columnId: 'sidebar', direction: 'descending' }, ['alpha', 'delta', 'Beta', 'gamma']],
  ])('%j then %j', (primary, secondary, expected) => {
    expect(names(sortTags(tags, primary, secondary))).toEqual(expected);
  });
});
