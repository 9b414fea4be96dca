import type { ComponentType } from 'react';

/**
 * Places in the layout that other parts of the interface fill: the sidebar, its search, the
 * palette and its header button, the planning sheet and the bug-report pieces. Each renders
 * nothing until its part registers a component.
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

const filled = new Map<LayoutSlotName, ComponentType>();

export function fillLayoutSlot(name: LayoutSlotName, component: ComponentType): void {
  filled.set(name, component);
}

export function LayoutSlot({ name }: { name: LayoutSlotName }) {
  const Filled = filled.get(name);
  return Filled ? <Filled /> : null;
}
