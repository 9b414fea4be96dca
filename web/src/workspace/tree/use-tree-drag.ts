/** Dragging tree rows above, into and below other rows, by pointer and by keyboard. */
import {
  KeyboardSensor,
  PointerSensor,
  useSensor,
  useSensors,
  type ClientRect,
  type CollisionDetection,
  type DragEndEvent,
  type DragOverEvent,
  type DragStartEvent,
  type KeyboardCoordinateGetter,
} from '@dnd-kit/core';
import { useEffect, useMemo, useRef, useState } from 'react';
import { moveTaskToParent, reorderTaskBetween } from '../../domain/task-tree';
import { truncateUndoLabel, undoStore } from '../../domain/undo-store';
import { announce } from '../../shell/notices/announce';
import { showErrorToast } from '../../shell/notices/toast-store';
import { createDragAnnouncer } from '../grid/drag-announcer';
import { findParent, type TreeNodeLike } from './tree-model';
import { findNode, isInsideDragged, keyboardZone, parseZoneId, planDrop, zoneAnnouncement, type DropPlan, type DropTarget, type ZoneBox } from './tree-drop';

export const CIRCULAR_MOVE_MESSAGE = 'Cannot move task — this would create a circular reference.';

const ARROWS = ['ArrowDown', 'ArrowUp', 'ArrowLeft', 'ArrowRight'];

function contains(rect: ClientRect, x: number, y: number): boolean {
  return x >= rect.left && x <= rect.right && y >= rect.top && y < rect.bottom;
}

/** The zone under the pointer wins; without one, the zone holding the dragged row's centre. */
export const zoneCollision: CollisionDetection = ({ droppableContainers, droppableRects, pointerCoordinates, collisionRect }) => {
  const at = (x: number, y: number) =>
    droppableContainers.find((container) => {
      const rect = droppableRects.get(container.id);
      return rect !== undefined && contains(rect, x, y);
    });
  const hit =
    (pointerCoordinates && at(pointerCoordinates.x, pointerCoordinates.y)) ||
    at(collisionRect.left + collisionRect.width / 2, collisionRect.top + collisionRect.height / 2);
  return hit ? [{ id: hit.id }] : [];
};

/** Moves the task under a parent; false when refused. */
async function reparent(taskId: string, parentId: string | null): Promise<boolean> {
  try {
    const { undoEntry } = await moveTaskToParent(taskId, parentId);
    if (undoEntry) undoStore.push(undoEntry);
    return true;
  } catch {
    showErrorToast(CIRCULAR_MOVE_MESSAGE);
    return false;
  }
}

/** Writes a drop; resolves to whether the tree changed and needs a reload. */
export async function runDropPlan(plan: DropPlan, titleOf: (id: string) => string, onExpand: (id: string) => void): Promise<boolean> {
  if (plan.kind === 'none') return false;
  if (plan.kind === 'child') {
    if (!(await reparent(plan.taskId, plan.parentId))) return false;
    onExpand(plan.parentId);
    announce(`Moved under ${truncateUndoLabel(plan.parentTitle)}`);
    return true;
  }
  if (plan.newParentId !== undefined && !(await reparent(plan.taskId, plan.newParentId))) return false;
  try {
    // The sibling order is not an undoable change; only the parent move above is.
    await reorderTaskBetween(plan.taskId, 'tree_position', plan.beforeId, plan.afterId);
    announce(`Moved ${truncateUndoLabel(titleOf(plan.taskId))} to position ${plan.position} of ${plan.count}`);
  } catch {
    // The reload shows the rows as stored.
  }
  return true;
}

export interface TreeDragOptions {
  nodes: readonly TreeNodeLike[];
  expanded: ReadonlySet<string>;
  onExpand: (id: string) => void;
  onUpdated: () => void;
}

export function useTreeDrag({ nodes, expanded, onExpand, onUpdated }: TreeDragOptions) {
  const [activeId, setActiveId] = useState<string | null>(null);
  const [target, setTarget] = useState<DropTarget | null>(null);
  const [refused, setRefused] = useState(false);
  const announcer = useMemo(createDragAnnouncer, []);
  useEffect(() => announcer.stop, [announcer]);
  const latest = useRef({ nodes, expanded, activeId, target });
  latest.current = { nodes, expanded, activeId, target };
  const titleOf = (id: string) => findNode(latest.current.nodes, id)?.title ?? '';
  // Cut as toasts cut them, so a long title is not read out whole on every step of a drag.
  const spokenTitleOf = (id: string) => truncateUndoLabel(titleOf(id));

  const coordinateGetter = useMemo<KeyboardCoordinateGetter>(
    () =>
      (event, { context }) => {
        if (!ARROWS.includes(event.code)) return undefined;
        event.preventDefault();
        const { collisionRect, droppableRects, droppableContainers } = context;
        const dragged = latest.current.activeId;
        if (!collisionRect || dragged === null) return undefined;
        const zones: ZoneBox[] = [];
        for (const container of droppableContainers.getEnabled()) {
          const zone = parseZoneId(String(container.id));
          const rect = droppableRects.get(container.id);
          // The dragged row's own zones lead nowhere, so the keys pass over them.
          if (!zone || !rect || isInsideDragged(latest.current.nodes, dragged, zone.taskId)) continue;
          zones.push({ target: zone, centreY: rect.top + rect.height / 2 });
        }
        // From the zone the drag is over, not from where the row is drawn: while the list scrolls
        // under the last key, the row's centre may sit at that zone's edge, and a step measured
        // from there would land in the same zone again.
        const over = latest.current.target;
        const overZone = over && zones.find((zone) => zone.target.taskId === over.taskId && zone.target.zone === over.zone);
        const centreY = overZone ? overZone.centreY : collisionRect.top + collisionRect.height / 2;
        const parentOf = (id: string) => findParent(latest.current.nodes, id)?.parent?.id ?? null;
        const next = keyboardZone(event.code, zones, centreY, latest.current.target, parentOf);
        return next ? { x: collisionRect.left, y: next.centreY - collisionRect.height / 2 } : undefined;
      },
    [],
  );
  // Instant scrolling: a smooth scroll still running when the next key comes would be cut short by it.
  const keyboardOptions = useMemo(() => ({ coordinateGetter, scrollBehavior: 'auto' as const }), [coordinateGetter]);
  const pointerOptions = useMemo(() => ({ activationConstraint: { distance: 5 } }), []);
  const sensors = useSensors(useSensor(PointerSensor, pointerOptions), useSensor(KeyboardSensor, keyboardOptions));

  const end = () => {
    setActiveId(null);
    setTarget(null);
    setRefused(false);
  };

  const handlers = {
    onDragStart({ active }: DragStartEvent) {
      setActiveId(String(active.id));
      announcer.pickedUp(spokenTitleOf(String(active.id)));
    },
    onDragOver({ active, over }: DragOverEvent) {
      const zone = over ? parseZoneId(String(over.id)) : null;
      if (zone && isInsideDragged(latest.current.nodes, String(active.id), zone.taskId)) {
        setRefused(zone.zone === 'child');
        setTarget(null);
        announcer.stop();
        return;
      }
      setRefused(false);
      setTarget(zone);
      if (zone) announcer.over(zoneAnnouncement(zone.zone, spokenTitleOf(zone.taskId)));
    },
    onDragEnd({ active, over }: DragEndEvent) {
      end();
      announcer.stop();
      const zone = over ? parseZoneId(String(over.id)) : null;
      if (!zone) return;
      const plan = planDrop(latest.current.nodes, latest.current.expanded, String(active.id), zone);
      void runDropPlan(plan, titleOf, onExpand).then((changed) => changed && onUpdated());
    },
    onDragCancel() {
      end();
      announcer.cancelled();
    },
  };

  return { sensors, handlers, activeId, target, refused, titleOf };
}
