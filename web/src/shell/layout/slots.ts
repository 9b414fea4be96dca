import type { ComponentType } from 'react';

/**
 * Places in the layout that other parts of the interface fill: the sidebar, its search, the
 * palette and its header button, the planning sheet and the bug-report pieces.
 */
export type LayoutSlotName =
  | 'sidebar'
  | 'sidebarSearch'
  | 'paletteButton'
  | 'commandPalette'
  | 'planningSheet'
  | 'bugReportButton'
  | 'crashBanner'
  | 'bugComposerHost';

export type LayoutSlots = Readonly<Record<LayoutSlotName, ComponentType>>;
