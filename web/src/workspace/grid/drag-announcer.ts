/** The product's own drag announcements; the drag library's are silenced in their favour. */
import type { Announcements, ScreenReaderInstructions } from '@dnd-kit/core';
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
