/** Drags that speak in the product's own words; the drag library's announcements are silenced. */
import {
  KeyboardSensor,
  PointerSensor,
  useSensor,
  useSensors,
  type Announcements,
  type DragEndEvent,
  type DragOverEvent,
  type DragStartEvent,
  type KeyboardSensorOptions,
  type ScreenReaderInstructions,
} from '@dnd-kit/core';
import { sortableKeyboardCoordinates } from '@dnd-kit/sortable';
import { useEffect, useMemo, useState } from 'react';
import { announce } from '../../shell/notices/announce';

export const OVER_STEADY_MS = 150;

export const SILENT_ANNOUNCEMENTS: Announcements = {
  onDragStart: () => undefined,
  onDragOver: () => undefined,
  onDragEnd: () => undefined,
  onDragCancel: () => undefined,
};

export const SILENT_INSTRUCTIONS: ScreenReaderInstructions = { draggable: '' };

export interface DragAnnouncer {
  pickedUp(label: string): void;
  /** Spoken only once the hovered item has stayed the same for a moment. */
  over(text: string): void;
  cancelled(): void;
  stop(): void;
}

export function createDragAnnouncer(): DragAnnouncer {
  let timer: ReturnType<typeof setTimeout> | null = null;
  let pending: string | null = null;
  const stop = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
    pending = null;
  };
  return {
    pickedUp(label) {
      stop();
      announce(`Picked up ${label}`);
    },
    over(text) {
      if (text === pending) return;
      stop();
      pending = text;
      timer = setTimeout(() => {
        timer = null;
        announce(text);
      }, OVER_STEADY_MS);
    },
    cancelled() {
      stop();
      announce('Cancelled');
    },
    stop,
  };
}

// The library's live region sits outside the grid: a grid may own rows only, never a status.
export const DRAG_ACCESSIBILITY = {
  announcements: SILENT_ANNOUNCEMENTS,
  screenReaderInstructions: SILENT_INSTRUCTIONS,
  get container(): Element {
    return document.body;
  },
};

/** Pointer drags start after 5 px; the keyboard moves between neighbours with the given keys. */
// Sensor options keep their identity across renders: new ones would give every draggable row a new
// drag context, so each reload of a list drew all its rows again.
const POINTER_OPTIONS = { activationConstraint: { distance: 5 } };

export function useDragSensors(keyboardCodes?: KeyboardSensorOptions['keyboardCodes']) {
  const keyboardOptions = useMemo(
    () => ({ coordinateGetter: sortableKeyboardCoordinates, ...(keyboardCodes ? { keyboardCodes } : {}) }),
    [keyboardCodes],
  );
  return useSensors(useSensor(PointerSensor, POINTER_OPTIONS), useSensor(KeyboardSensor, keyboardOptions));
}

/** The dragged and hovered ids of a list, with the product's announcements; `onDrop` gets the ids at the drop. */
export function useAnnouncedDrag(labelOf: (id: string) => string, onDrop: (activeId: string, overId: string | null) => void) {
  const [activeId, setActiveId] = useState<string | null>(null);
  const [overId, setOverId] = useState<string | null>(null);
  const announcer = useMemo(createDragAnnouncer, []);
  useEffect(() => announcer.stop, [announcer]);
  const end = () => {
    setActiveId(null);
    setOverId(null);
  };
  return {
    activeId,
    overId,
    handlers: {
      onDragStart({ active }: DragStartEvent) {
        setActiveId(String(active.id));
        announcer.pickedUp(labelOf(String(active.id)));
      },
      onDragOver({ over }: DragOverEvent) {
        const id = over ? String(over.id) : null;
        setOverId(id);
        if (id !== null) announcer.over(`Over ${labelOf(id)}`);
      },
      onDragEnd({ active, over }: DragEndEvent) {
        end();
        announcer.stop();
        onDrop(String(active.id), over ? String(over.id) : null);
      },
      onDragCancel() {
        end();
        announcer.cancelled();
      },
    },
  };
}
