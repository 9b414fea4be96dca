import { create } from 'zustand';
import type { ViewId } from '../navigation/views';
import type { FrameServices } from '../frame-services';

export const PANEL_WIDTH_MIN = 20;
export const PANEL_WIDTH_MAX = 60;
export const PANEL_WIDTH_DEFAULT = 40;

const WIDTH_PREFERENCE = { entityType: 'app', entityId: 'global', key: 'panel_width_percent' } as const;

export type PreferenceWriter = FrameServices['setViewPreference'];
export type PreferenceReader = (entityType: string, entityId: string, key: string) => Promise<string | null>;

interface PanelState {
  isOpen: boolean;
  secondaryView: ViewId | null;
  secondaryEntityId: string | null;
  panelWidthPercent: number;
  lastSecondaryView: ViewId | null;
  lastSecondaryEntityId: string | null;
}

export const usePanelStore = create<PanelState>(() => ({
  isOpen: false,
  secondaryView: null,
  secondaryEntityId: null,
  panelWidthPercent: PANEL_WIDTH_DEFAULT,
  lastSecondaryView: null,
  lastSecondaryEntityId: null,
}));

export function clampPanelWidth(percent: number): number {
  return Math.min(PANEL_WIDTH_MAX, Math.max(PANEL_WIDTH_MIN, percent));
}

export function openPanel(view: ViewId, entityId: string | null = null): void {
  usePanelStore.setState({
    isOpen: true,
    secondaryView: view,
    secondaryEntityId: entityId,
    lastSecondaryView: view,
    lastSecondaryEntityId: entityId,
  });
}

/**
 * Closes the panel whatever it holds. Callers that must respect unsaved edits use `closePanel`
 * (panel-controls), which asks the navigation store first.
 */
export function closePanelNow(): void {
  const { secondaryView, secondaryEntityId, lastSecondaryView, lastSecondaryEntityId } = usePanelStore.getState();
  usePanelStore.setState({
    isOpen: false,
    secondaryView: null,
    secondaryEntityId: null,
    lastSecondaryView: secondaryView ?? lastSecondaryView,
    lastSecondaryEntityId: secondaryView ? secondaryEntityId : lastSecondaryEntityId,
  });
}

/** A drag or a held key changes the width many times a second; it is stored once they stop. */
export const PANEL_WIDTH_SETTLE_MS = 500;

let widthWrite: ReturnType<typeof setTimeout> | null = null;

function storeWidthWhenSettled(write: PreferenceWriter): void {
  if (widthWrite !== null) clearTimeout(widthWrite);
  widthWrite = setTimeout(() => {
    widthWrite = null;
    const { entityType, entityId, key } = WIDTH_PREFERENCE;
    const width = String(usePanelStore.getState().panelWidthPercent);
    // Width is a convenience; a failed write only loses it for the next start.
    write(entityType, entityId, key, width).catch(() => {});
  }, PANEL_WIDTH_SETTLE_MS);
}

export function setPanelWidth(percent: number, write: PreferenceWriter): void {
  if (!Number.isFinite(percent)) return;
  usePanelStore.setState({ panelWidthPercent: clampPanelWidth(percent) });
  storeWidthWhenSettled(write);
}

export async function hydratePanelWidth(read: PreferenceReader): Promise<void> {
  const { entityType, entityId, key } = WIDTH_PREFERENCE;
  let stored: string | null;
  try {
    stored = await read(entityType, entityId, key);
  } catch {
    return;
  }
  if (stored === null || stored.trim() === '') return;
  const value = Number(stored);
  if (Number.isFinite(value) && value >= PANEL_WIDTH_MIN && value <= PANEL_WIDTH_MAX) {
    usePanelStore.setState({ panelWidthPercent: value });
  }
}
