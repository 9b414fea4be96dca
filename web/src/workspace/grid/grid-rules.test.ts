import { describe, expect, it } from 'vitest';
import { reorderTarget, typedPositionTarget } from './flat-reorder';
import { filterFlatRows, filterTree, hasHiddenMatches, type GridFilters } from './grid-filter';
import { selectUnscheduledIds } from './grid-selection';

type Row = { id: string; state: 'active' | 'completed' | null; routine_task_state: null; is_next_action: number; isGhost?: boolean };
type Node = Row & { children: Node[] };

const row = (id: string, state: Row['state'] = 'active', ready = 1, extra: Partial<Row> = {}): Row => ({
  id,
  state,
  routine_task_state: null,
  is_next_action: ready,
  ...extra,
});
const node = (r: Row, children: Node[] = []): Node => ({ ...r, children });
const on = (active: 'active' | 'all', ready: 'ready' | 'all'): GridFilters => ({ active, ready, showActive: true, showReady: true });
const ids = (list: readonly { id: string }[]) => list.map((r) => r.id);

describe('flat rows', () => {
  const rows = [row('done', 'completed'), row('a'), row('idle', 'active', 0), row('b')];

  it('hide resolved and unready rows only where the grid offers the filter', () => {
    expect(ids(filterFlatRows(rows, on('active', 'ready'), { archived: false, viewMode: 'flat' }))).toEqual(['a', 'b']);
    expect(ids(filterFlatRows(rows, { ...on('active', 'ready'), showActive: false }, { archived: false, viewMode: 'tree' }))).toEqual([
      'done',
      'a',
      'b',
    ]);
  });

  it('put unresolved rows first in flat view, each group in its stored order', () => {
    expect(ids(filterFlatRows(rows, on('all', 'all'), { archived: false, viewMode: 'flat' }))).toEqual(['a', 'idle', 'b', 'done']);
  });

  it('show every row but ghosts in the archive, filters disregarded', () => {
    const archived = [row('ghost', 'active', 1, { isGhost: true }), row('old', 'completed', 0)];
    expect(ids(filterFlatRows(archived, on('active', 'ready'), { archived: true, viewMode: 'flat' }))).toEqual(['old']);
  });
});

describe('the filtered tree', () => {
  const tree = [node(row('parent', 'completed'), [node(row('child'))]), node(row('root'), [node(row('leaf', 'active', 0))])];

  it('drops a failing node with its whole subtree and tells that matches are hidden', () => {
    const filtered = filterTree(tree, on('active', 'all'), false);
    expect(ids(filtered)).toEqual(['root']);
    expect(ids(filtered[0]?.children ?? [])).toEqual(['leaf']);
    expect(hasHiddenMatches(tree, on('active', 'all'))).toBe(true);
  });

  it('says nothing is hidden when no passing node sits below a failing one', () => {
    expect(hasHiddenMatches(tree, on('all', 'ready'))).toBe(false);
    expect(hasHiddenMatches(tree, on('all', 'all'))).toBe(false);
    expect(filterTree(tree, on('all', 'all'), false)).toEqual(tree);
  });
});

describe('moving a row', () => {
  const list = ['a', 'b', 'c', 'd'];

  it.each([
    ['down', 0, 2, { movedId: 'a', beforeId: 'c', afterId: 'd' }],
    ['up', 3, 1, { movedId: 'd', beforeId: 'a', afterId: 'b' }],
    ['to the top', 2, 0, { movedId: 'c', beforeId: null, afterId: 'a' }],
    ['to the end', 0, 3, { movedId: 'a', beforeId: 'd', afterId: null }],
  ])('%s names the neighbours it lands between', (_, from, to, expected) => {
    expect(reorderTarget(list, from, to)).toEqual(expected);
  });

  it('does nothing for a drop on itself or outside the rows', () => {
    expect(reorderTarget(list, 1, 1)).toBeNull();
    expect(reorderTarget(list, -1, 2)).toBeNull();
    expect(reorderTarget(list, 0, 4)).toBeNull();
  });

  it('clamps a typed position and ignores the current one', () => {
    expect(typedPositionTarget(list, 0, 99)).toEqual({ movedId: 'a', beforeId: 'd', afterId: null });
    expect(typedPositionTarget(list, 2, 0)).toEqual({ movedId: 'c', beforeId: null, afterId: 'a' });
    expect(typedPositionTarget(list, 1, 2)).toBeNull();
  });
});

it('selects the tasks without a readable schedule', () => {
  const weekly = JSON.stringify({ type: 'weekly', days_of_week: [1], start_date: '2026-01-05', version: 1 });
  const tasks = [
    { id: 'plain', recurrence_rule: null },
    { id: 'broken', recurrence_rule: '{not json' },
    { id: 'weekly', recurrence_rule: weekly },
  ];
  expect([...selectUnscheduledIds(tasks)]).toEqual(expect.arrayContaining(['plain', 'broken']));
  expect(selectUnscheduledIds(tasks).has('weekly')).toBe(false);
});
