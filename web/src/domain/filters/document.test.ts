import { describe, expect, it } from 'vitest';
import { parseFilterDocument } from './index';

const wrap = (children: unknown[], extra: Record<string, unknown> = {}) =>
  JSON.stringify({ version: 2, root: { type: 'group', combinator: 'AND', children }, ...extra });

describe('parseFilterDocument', () => {
  it('reads nested groups and pills', () => {
    const text = wrap([
      { type: 'group', combinator: 'OR', polarity: 'exclude', children: [{ type: 'pill', pill: { kind: 'tag', polarity: 'include', tagId: 't' } }] },
      { type: 'pill', pill: { kind: 'date', polarity: 'include', dateType: 'due', predicate: { type: 'range', from: '2024-01-01', to: '2024-02-01' } } },
    ]);
    expect(parseFilterDocument(text)?.root.children).toHaveLength(2);
  });

  it.each([
    ['not JSON', '{version: 2'],
    ['version 1', JSON.stringify({ version: 1, root: { type: 'group', combinator: 'AND', children: [] } })],
    ['a lower-case combinator', JSON.stringify({ version: 2, root: { type: 'group', combinator: 'and', children: [] } })],
    ['a pill without polarity', wrap([{ type: 'pill', pill: { kind: 'next_action' } }])],
    ['an unknown kind', wrap([{ type: 'pill', pill: { kind: 'colour', polarity: 'include' } }])],
    ['an estimate of 0', wrap([{ type: 'pill', pill: { kind: 'estimate', polarity: 'include', value: 0 } }])],
    ['a date in another form', wrap([{ type: 'pill', pill: { kind: 'date', polarity: 'include', dateType: 'due', predicate: { type: 'specific', date: '1/2/2024' } } }])],
    ['negative days', wrap([{ type: 'pill', pill: { kind: 'date', polarity: 'include', dateType: 'due', predicate: { type: 'within_days', days: -1 } } }])],
    ['nesting deeper than the parser can follow', `{"version":2,"root":${'{"type":"group","combinator":"AND","children":['.repeat(20000)}${']}'.repeat(20000)}}`],
    ['null', null],
  ])('gives null for %s', (_name, text) => {
    expect(parseFilterDocument(text)).toBeNull();
  });
});
