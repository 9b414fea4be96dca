/** One tree row's outer box: draggable by its handle, and while another row is dragged, its three drop zones. */
import { useDraggable, useDroppable } from '@dnd-kit/core';
import { forwardRef, useMemo, type KeyboardEvent, type MouseEvent, type ReactNode } from 'react';
import { SortableRowContext, type SortableRowState } from '../grid/SortableFlatList';
import { zoneId, type DropZone } from './tree-drop';

function Zone({ taskId, zone }: { taskId: string; zone: DropZone }) {
  const { setNodeRef } = useDroppable({ id: zoneId(taskId, zone) });
  return <div ref={setNodeRef} className="tree-drop-zone" data-zone={zone} aria-hidden="true" />;
}

export interface TreeRowShellProps {
  id: string;
  index: number;
  /** A row is being dragged: the zones exist only then. */
  dragActive: boolean;
  indicator: DropZone | null;
  onClick: (event: MouseEvent<HTMLDivElement>) => void;
  onClickCapture?: (event: MouseEvent<HTMLDivElement>) => void;
  onKeyDownCapture?: (event: KeyboardEvent<HTMLDivElement>) => void;
  children: ReactNode;
}

export const TreeRowShell = forwardRef<HTMLDivElement, TreeRowShellProps>(function TreeRowShell(
  { id, index, dragActive, indicator, onClick, onClickCapture, onKeyDownCapture, children },
  ref,
) {
  const draggable = useDraggable({ id });
  const state = useMemo<SortableRowState>(
    () => ({
      handleRef: draggable.setActivatorNodeRef,
      handleListeners: draggable.listeners,
      handleAttributes: draggable.attributes,
      isDragging: draggable.isDragging,
      reorderable: true,
    }),
    [draggable.setActivatorNodeRef, draggable.listeners, draggable.attributes, draggable.isDragging],
  );
  return (
    <div
      ref={(element) => {
        draggable.setNodeRef(element);
        if (typeof ref === 'function') ref(element);
        else if (ref) ref.current = element;
      }}
      className="sortable-row tree-row-shell"
      data-row-index={index}
      data-dragging={draggable.isDragging || undefined}
      data-drop-zone={indicator ?? undefined}
      onClick={onClick}
      onClickCapture={onClickCapture}
      onKeyDownCapture={onKeyDownCapture}
    >
      <SortableRowContext.Provider value={state}>{children}</SortableRowContext.Provider>
      {dragActive && (
        <>
          <Zone taskId={id} zone="above" />
          <Zone taskId={id} zone="child" />
          <Zone taskId={id} zone="below" />
        </>
      )}
    </div>
  );
});
