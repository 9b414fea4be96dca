import { describe, expect, it } from 'vitest';
import { keyboardZone, parseZoneId, planDrop, zoneId, type DropTarget, type ZoneBox } from './tree-drop';
import type { TreeNodeLike } from './tree-model';

const n = (id: string, children: TreeNodeLike[] = []): TreeNodeLike => ({ id, title: id.toUpperCase(), children });
// a (a1, a2), b, c (c1)
const tree = [n('a', [n('a1'), n('a2')]), n('b'), n('c', [n('c1')])];
const all = new Set(['a', 'c']);
const at = (taskId: string, zone: DropTarget['zone']): DropTarget => ({ taskId, zone });

describe('zone ids', () => {
  it('round-trip, and reject ids that are not zones', () => {
    expect(parseZoneId(zoneId('0190-ab', 'child'))).toEqual({ taskId: '0190-ab', zone: 'child' });
    expect(parseZoneId('0190-ab')).toBeNull();
    expect(parseZoneId('0190-ab::side')).toBeNull();
  });
});

describe('what a drop writes', () => {
  it.each([
    ['into another row', 'b', at('a1', 'child'), { kind: 'child', taskId: 'b', parentId: 'a1', parentTitle: 'A1' }],
    ['into itself: nothing', 'a', at('a', 'child'), { kind: 'none' }],
    ['into its own descendant: nothing', 'a', at('a2', 'child'), { kind: 'none' }],
    ['above itself: nothing', 'b', at('b', 'above'), { kind: 'none' }],
    ['below the row just above it: nothing', 'c', at('b', 'below'), { kind: 'none' }],
    ['above the row just below it: nothing', 'b', at('c', 'above'), { kind: 'none' }],
    [
      'above a sibling further up',
      'c',
      at('a', 'above'),
      { kind: 'place', taskId: 'c', beforeId: null, afterId: 'a', position: 1, count: 3 },
    ],
    [
      'below a sibling further down',
      'a',
      at('b', 'below'),
      { kind: 'place', taskId: 'a', beforeId: 'b', afterId: 'c', position: 2, count: 3 },
    ],
    [
      'below an open parent: first among its children, moved there first',
      'b',
      at('a', 'below'),
      { kind: 'place', taskId: 'b', newParentId: 'a', beforeId: null, afterId: 'a1', position: 1, count: 3 },
    ],
    [
      'above a row of another list: joins that list',
      'c1',
      at('a2', 'above'),
      { kind: 'place', taskId: 'c1', newParentId: 'a', beforeId: 'a1', afterId: 'a2', position: 2, count: 3 },
    ],
    [
      'below a root from inside a parent: back to the top level',
      'a1',
      at('b', 'below'),
      { kind: 'place', taskId: 'a1', newParentId: null, beforeId: 'b', afterId: 'c', position: 3, count: 4 },
    ],
  ])('%s', (_, dragged, target, expected) => {
    expect(planDrop(tree, all, dragged, target)).toEqual(expected);
  });

  it('below an open parent that already holds the task first writes nothing', () => {
    expect(planDrop(tree, all, 'a1', at('a', 'below'))).toEqual({ kind: 'none' });
  });

  it('below a collapsed parent stays in the parent’s own list', () => {
    expect(planDrop(tree, new Set(['c']), 'c1', at('a', 'below'))).toMatchObject({ newParentId: null, beforeId: 'a', afterId: 'b' });
  });
});

describe('keyboard jumps between zones', () => {
  // Rows 40 px high from y = 0: a, a1, b.
  const rows = ['a', 'a1', 'b'];
  const zones: ZoneBox[] = rows.flatMap((id, row) => [
    { target: at(id, 'above'), centreY: row * 40 + 6 },
    { target: at(id, 'child'), centreY: row * 40 + 20 },
    { target: at(id, 'below'), centreY: row * 40 + 34 },
  ]);
  const parentOf = (id: string) => (id === 'a1' ? 'a' : null);
  const jump = (key: string, centreY: number, current: DropTarget | null) => keyboardZone(key, zones, centreY, current, parentOf)?.target ?? null;

  it.each([
    ['ArrowDown to the nearest zone below', 'ArrowDown', 20, null, at('a', 'below')],
    ['ArrowUp to the nearest zone above', 'ArrowUp', 46, at('a1', 'above'), at('a', 'below')],
    ['ArrowRight to the nearest child zone', 'ArrowRight', 74, at('a1', 'below'), at('a1', 'child')],
    ['ArrowLeft from a child zone to the same row’s below zone', 'ArrowLeft', 60, at('a1', 'child'), at('a1', 'below')],
    ['ArrowLeft elsewhere to the parent’s below zone', 'ArrowLeft', 74, at('a1', 'below'), at('a', 'below')],
    ['ArrowDown past the last zone stays put', 'ArrowDown', 114, at('b', 'below'), null],
    ['ArrowLeft on a root has no parent to go to', 'ArrowLeft', 86, at('b', 'above'), null],
  ])('%s', (_, key, centreY, current, expected) => {
    expect(jump(key, centreY, current)).toEqual(expected);
  });
});
