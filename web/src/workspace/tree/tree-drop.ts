/** Where a dragged tree row may land, what a drop there writes, and how the keyboard moves between drop zones. */
import { containsNode, findParent, type TreeNodeLike } from './tree-model';

export type DropZone = 'above' | 'child' | 'below';

export interface DropTarget {
  taskId: string;
  zone: DropZone;
}

const ZONES: readonly DropZone[] = ['above', 'child', 'below'];
const SEPARATOR = '::';

export function zoneId(taskId: string, zone: DropZone): string {
  return `${taskId}${SEPARATOR}${zone}`;
}

export function parseZoneId(id: string): DropTarget | null {
  const at = id.lastIndexOf(SEPARATOR);
  if (at <= 0) return null;
  const zone = id.slice(at + SEPARATOR.length) as DropZone;
  return ZONES.includes(zone) ? { taskId: id.slice(0, at), zone } : null;
}

export function findNode<N extends TreeNodeLike>(nodes: readonly N[], id: string): N | null {
  for (const node of nodes) {
    if (node.id === id) return node;
    const found = findNode(node.children as N[], id);
    if (found) return found;
  }
  return null;
}

/** Zones on the dragged row and its descendants take nothing: a task cannot land inside itself. */
export function isInsideDragged(nodes: readonly TreeNodeLike[], draggedId: string, taskId: string): boolean {
  const dragged = findNode(nodes, draggedId);
  return dragged !== null && containsNode(dragged, taskId);
}

export function zoneAnnouncement(zone: DropZone, title: string): string {
  return `${zone === 'above' ? 'Above' : zone === 'child' ? 'Into' : 'Below'} ${title}`;
}

export type DropPlan =
  | { kind: 'none' }
  | { kind: 'child'; taskId: string; parentId: string; parentTitle: string }
  | {
      kind: 'place';
      taskId: string;
      /** Set when the task first moves to the reference row's sibling list (null: the top level). */
      newParentId?: string | null;
      beforeId: string | null;
      afterId: string | null;
      /** 1-based place in the list without the dragged task, and the list's length with it. */
      position: number;
      count: number;
    };

const NOTHING: DropPlan = { kind: 'none' };

export function planDrop(nodes: readonly TreeNodeLike[], expanded: ReadonlySet<string>, draggedId: string, target: DropTarget): DropPlan {
  const dragged = findNode(nodes, draggedId);
  const reference = findNode(nodes, target.taskId);
  if (!dragged || !reference || containsNode(dragged, reference.id)) return NOTHING;
  if (target.zone === 'child') return { kind: 'child', taskId: draggedId, parentId: reference.id, parentTitle: reference.title };

  // Below an open parent means first among its children.
  const intoOpenParent = target.zone === 'below' && expanded.has(reference.id) && reference.children.length > 0;
  const place = intoOpenParent ? { parent: reference, siblings: reference.children } : findParent(nodes, reference.id);
  if (!place) return NOTHING;
  const { siblings } = place;
  const at = intoOpenParent ? 0 : siblings.findIndex((node) => node.id === reference.id) + (target.zone === 'below' ? 1 : 0);
  const before = siblings[at - 1] ?? null;
  const after = siblings[at] ?? null;
  if (before?.id === draggedId || after?.id === draggedId) return NOTHING;

  const others = siblings.filter((node) => node.id !== draggedId);
  const fromHere = others.length < siblings.length;
  const currentParent = findParent(nodes, draggedId)?.parent?.id ?? null;
  const newParent = place.parent?.id ?? null;
  return {
    kind: 'place',
    taskId: draggedId,
    ...(newParent !== currentParent ? { newParentId: newParent } : {}),
    beforeId: before?.id ?? null,
    afterId: after?.id ?? null,
    position: (before ? others.indexOf(before) + 1 : 0) + 1,
    count: siblings.length + (fromHere ? 0 : 1),
  };
}

export interface ZoneBox {
  target: DropTarget;
  centreY: number;
}

/**
 * The zone an arrow key jumps to while a row is dragged by keyboard: the nearest zone centre below
 * or above the dragged row's centre, the nearest "child" zone for ArrowRight, and for ArrowLeft the
 * "below" zone of the same row (from its "child" zone) or of the row's parent.
 */
export function keyboardZone(
  key: string,
  zones: readonly ZoneBox[],
  centreY: number,
  current: DropTarget | null,
  parentOf: (id: string) => string | null,
): ZoneBox | null {
  const nearest = (candidates: readonly ZoneBox[]) =>
    candidates.reduce<ZoneBox | null>(
      (best, zone) => (!best || Math.abs(zone.centreY - centreY) < Math.abs(best.centreY - centreY) ? zone : best),
      null,
    );
  switch (key) {
    case 'ArrowDown':
      return nearest(zones.filter((zone) => zone.centreY > centreY + 0.5));
    case 'ArrowUp':
      return nearest(zones.filter((zone) => zone.centreY < centreY - 0.5));
    case 'ArrowRight':
      return nearest(zones.filter((zone) => zone.target.zone === 'child'));
    case 'ArrowLeft': {
      if (!current) return null;
      const rowId = current.zone === 'child' ? current.taskId : parentOf(current.taskId);
      return zones.find((zone) => zone.target.zone === 'below' && zone.target.taskId === rowId) ?? null;
    }
    default:
      return null;
  }
}
