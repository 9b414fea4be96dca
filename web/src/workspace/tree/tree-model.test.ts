import { describe, expect, it } from 'vitest';
import { indentMove, nextExpansion, outdentMove, visibleRows, type TreeNodeLike } from './tree-model';
import { treeSortMoves } from './tree-sort';

const n = (id: string, children: TreeNodeLike[] = []): TreeNodeLike => ({ id, title: id.toUpperCase(), children });
const tree = [n('a', [n('a1', [n('a1x')]), n('a2')]), n('b')];

describe('visible rows and expansion', () => {
  it('walk in pre-order and skip the children of collapsed parents', () => {
    expect(visibleRows(tree, new Set(['a', 'a1'])).map((r) => `${r.node.id}:${r.depth}`)).toEqual(['a:0', 'a1:1', 'a1x:2', 'a2:1', 'b:0']);
    expect(visibleRows(tree, new Set(['a1'])).map((r) => r.node.id)).toEqual(['a', 'b']);
  });

  it('open parents new to the tree and keep the ones the user collapsed', () => {
    const grown = [n('a', [n('a1', [n('a1x')]), n('a2', [n('a2x')])]), n('b', [n('b1')])];
    const next = nextExpansion(new Set(['a1']), new Set(['a', 'a1']), grown);
    expect([...next].sort()).toEqual(['a1', 'a2', 'b']);
  });
});

describe('indent and outdent', () => {
  it.each([
    ['under the previous sibling', indentMove(tree, 'a2'), { kind: 'under', taskId: 'a2', parentId: 'a1', parentTitle: 'A1' }],
    ['nothing for the first of its list', indentMove(tree, 'a1'), null],
    ['to the grandparent', outdentMove(tree, 'a1x'), { kind: 'under', taskId: 'a1x', parentId: 'a', parentTitle: 'A' }],
    ['to the top under a root parent', outdentMove(tree, 'a2'), { kind: 'top', taskId: 'a2' }],
    ['nothing for a root', outdentMove(tree, 'b'), null],
  ])('moves %s', (_, move, expected) => {
    expect(move).toEqual(expected);
  });
});

describe('sorting a tree', () => {
  type SortTask = Parameters<typeof treeSortMoves>[0][number];
  const task = (id: string, title: string, key: string, children: SortTask[] = []): SortTask => ({
    id,
    title,
    tree_position: key,
    due_date: null,
    planned_date: null,
    resolved_date: null,
    energy_level: null,
    is_next_action: 0,
    time_estimate: null,
    project_id: 'p',
    waiting_for: null,
    needs_breakdown: 0,
    recurrence_rule: null,
    children,
  });

  it('sorts each sibling list on its own with that list’s own keys', () => {
    const roots = [task('z', 'Zebra', 'a0', [task('y', 'Yak', 'a0'), task('x', 'Ant', 'a1')]), task('m', 'Mole', 'a1')];
    const moves = treeSortMoves(roots, { primary: { columnId: 'name', direction: 'ascending' }, secondary: null }, new Map());
    expect(moves).toEqual([
      { id: 'm', oldKey: 'a1', newKey: 'a0' },
      { id: 'z', oldKey: 'a0', newKey: 'a1' },
      { id: 'x', oldKey: 'a1', newKey: 'a0' },
      { id: 'y', oldKey: 'a0', newKey: 'a1' },
    ]);
  });

  it('leaves the order alone for a tags sort, which tree rows cannot count', () => {
    const roots = [task('b', 'B', 'a0'), task('a', 'A', 'a1')];
    expect(treeSortMoves(roots, { primary: { columnId: 'tags', direction: 'descending' }, secondary: null }, new Map())).toEqual([]);
  });
});
