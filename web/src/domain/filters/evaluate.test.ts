import { describe, expect, it } from 'vitest';
import { localMoment, PINNED_TIME_ZONES, useTimeZone } from '../testing/time-zone';
import { evaluateFilter, type FilterDocument, type FilterGroup, type FilterNode, type FilterTask, type Pill } from './index';

function task(id: string, fields: Partial<FilterTask> = {}): FilterTask {
  return {
    id,
    title: id,
    description: null,
    project_id: 'p1',
    project_domain_id: null,
    state: 'active',
    archived: false,
    is_next_action: false,
    energy_level: null,
    time_estimate: null,
    waiting_for: null,
    needs_breakdown: false,
    has_blocker: false,
    tag_ids: new Set(),
    due_date: null,
    planned_date: null,
    ...fields,
  };
}

const pill = (p: Pill): FilterNode => ({ type: 'pill', pill: p });
const group = (combinator: 'AND' | 'OR', children: FilterNode[], polarity?: 'exclude'): FilterGroup =>
  polarity ? { type: 'group', combinator, polarity, children } : { type: 'group', combinator, children };
const doc = (root: FilterGroup): FilterDocument => ({ version: 2, root });
const only = (p: Pill): FilterDocument => doc(group('AND', [pill(p)]));

const include = 'include' as const;
const exclude = 'exclude' as const;

describe('evaluateFilter', () => {
  const tasks = [
    task('a', { tag_ids: new Set(['t1', 't2']), energy_level: 'low', time_estimate: 15, is_next_action: true }),
    task('b', { tag_ids: new Set(['t2']), energy_level: 'high', time_estimate: 30, waiting_for: '' }),
    task('c', { time_estimate: 45, has_blocker: true, state: 'completed', project_id: 'p2', project_domain_id: 'd1' }),
    task('d', { state: null, needs_breakdown: true, title: 'Call The Bank', description: 'about the LOAN' }),
  ];
  const ids = (document: FilterDocument, options = {}) => evaluateFilter(document, tasks, options);

  it('an empty root matches every task under AND and none under OR', () => {
    expect(ids(doc(group('AND', [])))).toEqual(['a', 'b', 'c', 'd']);
    expect(ids(doc(group('OR', [])))).toEqual([]);
  });

  it.each<[string, Pill, string[]]>([
    ['tag', { kind: 'tag', polarity: include, tagId: 't2' }, ['a', 'b']],
    ['an excluded tag, tasks without tags included', { kind: 'tag', polarity: exclude, tagId: 't1' }, ['b', 'c', 'd']],
    ['project', { kind: 'project', polarity: include, projectId: 'p2' }, ['c']],
    ['domain', { kind: 'domain', polarity: include, domainId: 'd1' }, ['c']],
    ['energy', { kind: 'energy', polarity: include, level: 'high' }, ['b']],
    ['estimate of 30 without comparator', { kind: 'estimate', polarity: include, value: 30 }, ['a', 'b']],
    ['estimate at least 30', { kind: 'estimate', polarity: include, value: 30, comparator: 'gte' }, ['b', 'c']],
    ['estimate of exactly 30', { kind: 'estimate', polarity: include, value: 30, comparator: 'eq' }, ['b']],
    ['ready', { kind: 'workflow_status', polarity: include, status: 'ready' }, ['a']],
    ['not ready', { kind: 'workflow_status', polarity: include, status: 'not_ready' }, ['b', 'c', 'd']],
    ['blocked', { kind: 'workflow_status', polarity: include, status: 'blocked' }, ['c']],
    ['waiting, an empty text counting', { kind: 'workflow_status', polarity: include, status: 'waiting' }, ['b']],
    ['next action', { kind: 'next_action', polarity: include }, ['a']],
    ['has blocker', { kind: 'has_blocker', polarity: include }, ['c']],
    ['has waiting for', { kind: 'has_waiting_for', polarity: include }, ['b']],
    ['needs breakdown', { kind: 'has_breakdown', polarity: include }, ['d']],
    ['done', { kind: 'lifecycle_state', polarity: include, state: 'done' }, ['c']],
    ['active: a routine item with no state is not', { kind: 'lifecycle_state', polarity: include, state: 'active' }, ['a', 'b']],
    ['title, ignoring case', { kind: 'title_contains', polarity: include, text: 'the BANK', mode: 'whole_word' }, ['d']],
    ['description, a missing one as empty', { kind: 'description_contains', polarity: include, text: 'loan' }, ['d']],
    ['an empty search text matches every task', { kind: 'title_contains', polarity: include, text: '' }, ['a', 'b', 'c', 'd']],
  ])('%s', (_name, p, expected) => {
    expect(ids(only(p))).toEqual(expected);
  });

  it('matches every lifecycle state that counts as done', () => {
    const states = ['completed', 'skipped', 'forgot', 'cancelled', 'active', null].map((state, i) => task(`s${i}`, { state }));
    expect(evaluateFilter(only({ kind: 'lifecycle_state', polarity: include, state: 'done' }), states)).toEqual(['s0', 's1', 's2']);
    expect(evaluateFilter(only({ kind: 'lifecycle_state', polarity: include, state: 'cancelled' }), states)).toEqual(['s3']);
  });

  it('combines groups and inverts excluded ones', () => {
    const low = pill({ kind: 'energy', polarity: include, level: 'low' });
    const high = pill({ kind: 'energy', polarity: include, level: 'high' });
    const tagged = pill({ kind: 'tag', polarity: include, tagId: 't2' });
    expect(ids(doc(group('AND', [tagged, group('OR', [low, high])])))).toEqual(['a', 'b']);
    expect(ids(doc(group('AND', [tagged, group('OR', [low, high], exclude)])))).toEqual([]);
    expect(ids(doc(group('OR', [low, high], exclude)))).toEqual(['c', 'd']);
  });

  it('drops pills that name what no longer exists', () => {
    const gone = pill({ kind: 'tag', polarity: include, tagId: 'gone' });
    const existingTagIds = new Set(['t1', 't2']);
    expect(ids(doc(group('AND', [gone])), { existingTagIds })).toEqual(['a', 'b', 'c', 'd']);
    expect(ids(doc(group('OR', [gone])), { existingTagIds })).toEqual([]);
    expect(ids(doc(group('AND', [gone])))).toEqual([]);
    const goneView = pill({ kind: 'view', polarity: exclude, viewId: 'v-gone' });
    expect(ids(doc(group('OR', [goneView])), { existingViewIds: new Set() })).toEqual([]);
    const goneProject = pill({ kind: 'project', polarity: include, projectId: 'p9' });
    expect(ids(doc(group('AND', [goneProject, pill({ kind: 'has_blocker', polarity: include })])), { existingProjectIds: new Set(['p1']) })).toEqual(['c']);
    const goneDomain = pill({ kind: 'domain', polarity: include, domainId: 'd9' });
    expect(ids(doc(group('OR', [goneDomain])), { existingDomainIds: new Set(['d1']) })).toEqual([]);
  });

  describe('view pills', () => {
    const lowView = only({ kind: 'energy', polarity: include, level: 'low' });
    const savedViews = new Map<string, FilterDocument>([
      ['low', lowView],
      ['tagged-or-low', doc(group('OR', [pill({ kind: 'tag', polarity: include, tagId: 't2' }), pill({ kind: 'view', polarity: include, viewId: 'low' })]))],
    ]);

    it('evaluate the referenced view, nested or excluded', () => {
      expect(ids(only({ kind: 'view', polarity: include, viewId: 'tagged-or-low' }), { savedViews })).toEqual(['a', 'b']);
      expect(ids(only({ kind: 'view', polarity: exclude, viewId: 'low' }), { savedViews })).toEqual(['b', 'c', 'd']);
    });

    it('a view that is not known matches nothing', () => {
      expect(ids(only({ kind: 'view', polarity: include, viewId: 'nowhere' }), { savedViews })).toEqual([]);
    });

    it('stop at the depth limit: a group gives its neutral value, a view pill false', () => {
      const deep = doc(group('AND', [group('OR', [group('OR', [pill({ kind: 'next_action', polarity: include })])])]));
      expect(ids(deep, { maxDepth: 3 })).toEqual(['a']);
      expect(ids(deep, { maxDepth: 2 })).toEqual([]);
      const deepAnd = doc(group('AND', [group('AND', [group('AND', [pill({ kind: 'next_action', polarity: include })])])]));
      expect(ids(deepAnd, { maxDepth: 2 })).toEqual(['a', 'b', 'c', 'd']);
      expect(ids(only({ kind: 'view', polarity: include, viewId: 'low' }), { savedViews, maxDepth: 1 })).toEqual([]);
      expect(ids(only({ kind: 'view', polarity: include, viewId: 'low' }), { savedViews, maxDepth: 2 })).toEqual(['a', 'b', 'c', 'd']);
      expect(ids(only({ kind: 'view', polarity: include, viewId: 'low' }), { savedViews, maxDepth: 3 })).toEqual(['a']);
    });

    it('views that refer to each other many times over end at the depth limit without blowing up', () => {
      const fanOut = (target: string) =>
        doc(group('OR', [1, 2, 3, 4].map(() => pill({ kind: 'view', polarity: include, viewId: target }))));
      const looping = new Map([
        ['x', fanOut('y')],
        ['y', fanOut('x')],
      ]);
      const many = Array.from({ length: 200 }, (_, i) => task(`t${i}`));
      expect(evaluateFilter(only({ kind: 'view', polarity: include, viewId: 'x' }), many, { savedViews: looping })).toEqual([]);
      expect(evaluateFilter(only({ kind: 'view', polarity: exclude, viewId: 'x' }), many, { savedViews: looping })).toHaveLength(200);
    });
  });
});

describe.each(PINNED_TIME_ZONES)('date pills in %s', (zone) => {
  useTimeZone(zone);
  const dated = (due: string | null, planned: string | null = null) => task(`${due}|${planned}`, { due_date: due, planned_date: planned });
  const days = ['2024-03-02', '2024-03-03', '2024-03-04', '2024-03-09', '2024-03-10', '2024-03-11', '2024-03-31', '2024-04-01'];
  const run = (predicate: Extract<Pill, { kind: 'date' }>['predicate'], now: Date, dateType: 'due' | 'planned' | 'either' = 'due') =>
    evaluateFilter(only({ kind: 'date', polarity: include, dateType, predicate }), [...days.map((d) => dated(d)), dated(null)], { now }).map(
      (id) => id.split('|')[0],
    );

  it('this week on a Sunday covers the six days before it and the Sunday', () => {
    expect(run({ type: 'this_week' }, localMoment('2024-03-10', '23:30'))).toEqual(['2024-03-04', '2024-03-09', '2024-03-10']);
  });

  it('this week from its Monday, early on a daylight-saving day', () => {
    expect(run({ type: 'this_week' }, localMoment('2024-03-31', '00:30'))).toEqual(['2024-03-31']);
    expect(run({ type: 'this_week' }, localMoment('2024-04-01', '00:30'))).toEqual(['2024-04-01']);
  });

  it.each<[string, Extract<Pill, { kind: 'date' }>['predicate'], string[]]>([
    ['today', { type: 'today' }, ['2024-03-10']],
    ['overdue, never a missing date', { type: 'overdue' }, ['2024-03-02', '2024-03-03', '2024-03-04', '2024-03-09']],
    ['this month', { type: 'this_month' }, ['2024-03-02', '2024-03-03', '2024-03-04', '2024-03-09', '2024-03-10', '2024-03-11', '2024-03-31']],
    ['within 0 days: only today', { type: 'within_days', days: 0 }, ['2024-03-10']],
    ['within 1 day', { type: 'within_days', days: 1 }, ['2024-03-10', '2024-03-11']],
    ['range, both ends included', { type: 'range', from: '2024-03-03', to: '2024-03-09' }, ['2024-03-03', '2024-03-04', '2024-03-09']],
    ['specific', { type: 'specific', date: '2024-03-31' }, ['2024-03-31']],
    ['no date', { type: 'no_date' }, ['null']],
  ])('%s', (_name, predicate, expected) => {
    expect(run(predicate, localMoment('2024-03-10', '08:00'))).toEqual(expected);
  });

  it('"either" matches on the due or the planned date, so "no_date" matches every task', () => {
    const both = [dated('2024-03-10'), dated(null, '2024-03-10'), dated(null, '2024-03-12'), dated(null)];
    const now = localMoment('2024-03-10');
    const matching = (predicate: Extract<Pill, { kind: 'date' }>['predicate']) =>
      evaluateFilter(only({ kind: 'date', polarity: include, dateType: 'either', predicate }), both, { now });
    expect(matching({ type: 'today' })).toEqual(['2024-03-10|null', 'null|2024-03-10']);
    expect(matching({ type: 'no_date' })).toHaveLength(4);
    expect(evaluateFilter(only({ kind: 'date', polarity: include, dateType: 'planned', predicate: { type: 'today' } }), both, { now })).toEqual([
      'null|2024-03-10',
    ]);
  });
});
