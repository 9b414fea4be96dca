import { describe, expect, it } from 'vitest';
import {
  checkFilterName,
  collectViewReferences,
  filterLabel,
  findViewReferenceProblem,
  FILTER_NAME_REQUIRED,
  FILTER_NAME_TOO_LONG,
  suggestFilterName,
  type FilterDocument,
  type FilterGroup,
  type FilterNode,
  type Pill,
} from './index';

const include = 'include' as const;
const exclude = 'exclude' as const;
const pill = (p: Pill): FilterNode => ({ type: 'pill', pill: p });
const group = (combinator: 'AND' | 'OR', children: FilterNode[], polarity?: 'exclude'): FilterGroup =>
  polarity ? { type: 'group', combinator, polarity, children } : { type: 'group', combinator, children };
const doc = (root: FilterGroup): FilterDocument => ({ version: 2, root });
const tag = (tagId: string, polarity: 'include' | 'exclude' = include) => pill({ kind: 'tag', polarity, tagId });
const view = (viewId: string) => pill({ kind: 'view', polarity: include, viewId });

describe('filterLabel', () => {
  const resolvers = { tag: (id: string) => ({ t1: 'home', t2: 'work' })[id] ?? null, project: () => 'Garden' };

  it.each<[string, Pill, string]>([
    ['a resolved tag', { kind: 'tag', polarity: include, tagId: 't1' }, 'home'],
    ['an unresolved view shows its id', { kind: 'view', polarity: include, viewId: 'v9' }, 'v9'],
    ['a project', { kind: 'project', polarity: include, projectId: 'p1' }, 'Garden'],
    ['an excluded domain', { kind: 'domain', polarity: exclude, domainId: 'd1' }, 'NOT d1'],
    ['next action', { kind: 'next_action', polarity: include }, 'next action'],
    ['has blocker', { kind: 'has_blocker', polarity: include }, 'has blocker'],
    ['waiting', { kind: 'has_waiting_for', polarity: include }, 'waiting'],
    ['breakdown', { kind: 'has_breakdown', polarity: include }, 'needs breakdown'],
    ['energy', { kind: 'energy', polarity: include, level: 'medium' }, 'medium energy'],
    ['estimate', { kind: 'estimate', polarity: include, value: 30, comparator: 'gte' }, '30 min'],
    ['workflow status', { kind: 'workflow_status', polarity: include, status: 'not_ready' }, 'not_ready'],
    ['lifecycle state', { kind: 'lifecycle_state', polarity: include, state: 'done' }, 'done'],
    ['title', { kind: 'title_contains', polarity: include, text: 'bank' }, 'title: "bank"'],
    ['description', { kind: 'description_contains', polarity: exclude, text: 'x' }, 'NOT desc: "x"'],
    ['due today', { kind: 'date', polarity: include, dateType: 'due', predicate: { type: 'today' } }, 'due today'],
    ['either this week', { kind: 'date', polarity: include, dateType: 'either', predicate: { type: 'this_week' } }, 'due or planned this week'],
    ['planned this month', { kind: 'date', polarity: include, dateType: 'planned', predicate: { type: 'this_month' } }, 'planned this month'],
    ['overdue', { kind: 'date', polarity: include, dateType: 'due', predicate: { type: 'overdue' } }, 'due overdue'],
    ['no date', { kind: 'date', polarity: include, dateType: 'planned', predicate: { type: 'no_date' } }, 'no planned date'],
    ['within', { kind: 'date', polarity: include, dateType: 'due', predicate: { type: 'within_days', days: 3 } }, 'due within 3 days'],
    [
      'range',
      { kind: 'date', polarity: include, dateType: 'due', predicate: { type: 'range', from: '2024-01-01', to: '2024-01-31' } },
      'due between 2024-01-01 and 2024-01-31',
    ],
    ['specific', { kind: 'date', polarity: include, dateType: 'either', predicate: { type: 'specific', date: '2024-02-29' } }, 'due or planned on 2024-02-29'],
  ])('%s', (_name, p, expected) => {
    expect(filterLabel(pill(p), resolvers)).toBe(expected);
  });

  it('brackets groups below the top level and writes exclusion as NOT (...)', () => {
    expect(filterLabel(group('AND', [tag('a'), tag('b')], exclude))).toBe('NOT (a AND b)');
    expect(filterLabel(group('AND', [tag('x'), group('OR', [tag('a'), tag('b')])]))).toBe('x AND (a OR b)');
    expect(filterLabel(group('AND', [tag('x'), group('OR', [tag('a')])]))).toBe('x AND a');
    expect(filterLabel(group('OR', []))).toBe('(empty)');
    expect(filterLabel(group('OR', [], exclude))).toBe('NOT (empty)');
  });
});

describe('suggestFilterName', () => {
  it.each<[string, FilterNode[], string]>([
    ['no children', [], 'New filter'],
    ['up to three labels joined', [tag('home'), tag('work', exclude)], 'home OR NOT work'],
    ['four pills', [tag('a'), tag('b'), tag('c'), tag('d')], 'a + 3 more'],
    ['labels longer than 40 characters', [tag('a-rather-long-tag-name'), tag('another-long-tag-name')], 'a-rather-long-tag-name + 1 more'],
  ])('%s', (_name, children, expected) => {
    expect(suggestFilterName(doc(group('OR', children)))).toBe(expected);
  });
});

describe('filter names', () => {
  it.each([
    ['  Errands  ', { ok: true, name: 'Errands' }],
    ['   ', { ok: false, message: FILTER_NAME_REQUIRED }],
    ['x'.repeat(80), { ok: true, name: 'x'.repeat(80) }],
    ['x'.repeat(81), { ok: false, message: FILTER_NAME_TOO_LONG }],
  ])('%j', (name, expected) => {
    expect(checkFilterName(name)).toEqual(expected);
  });
});

describe('view references', () => {
  it('collects view ids depth first in document order', () => {
    expect(collectViewReferences(group('AND', [view('a'), group('OR', [tag('t'), view('b')]), view('c')]))).toEqual(['a', 'b', 'c']);
  });

  const lookupOf = (views: Record<string, FilterDocument>) => (id: string) => views[id] ?? null;

  it('finds a cycle with its path', () => {
    const lookup = lookupOf({ A: doc(group('AND', [view('B')])), B: doc(group('AND', [view('A')])) });
    expect(findViewReferenceProblem('A', lookup)).toEqual({ kind: 'cycle', path: ['A', 'B', 'A'] });
  });

  it('refuses a chain of ten views and accepts one of nine', () => {
    const chain = (length: number) => {
      const views: Record<string, FilterDocument> = {};
      for (let i = 1; i <= length; i += 1) views[`V${i}`] = doc(group('AND', i < length ? [view(`V${i + 1}`)] : []));
      return lookupOf(views);
    };
    expect(findViewReferenceProblem('V1', chain(10))).toEqual({
      kind: 'depth_exceeded',
      path: ['V1', 'V2', 'V3', 'V4', 'V5', 'V6', 'V7', 'V8', 'V9', 'V10'],
    });
    expect(findViewReferenceProblem('V1', chain(9))).toBeNull();
  });

  it('passes views it does not know and views referred to twice', () => {
    const lookup = lookupOf({ A: doc(group('AND', [view('B'), view('B'), view('missing')])), B: doc(group('AND', [])) });
    expect(findViewReferenceProblem('A', lookup)).toBeNull();
  });
});
