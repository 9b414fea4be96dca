import type { ComponentType } from 'react';
import { create } from 'zustand';

/**
 * Places in the layout that other parts of the interface fill: the sidebar, its search, the
 * palette and its header button, the planning sheet and the bug-report pieces. Each renders
 * nothing until its part registers a component, and shows it as soon as it does.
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

interface LayoutSlotState {
  filled: Partial<Record<LayoutSlotName, ComponentType>>;
}

export const useLayoutSlotStore = create<LayoutSlotState>(() => ({ filled: {} }));

/** Fills a slot; returns a function that empties it again. */
export function fillLayoutSlot(name: LayoutSlotName, component: ComponentType): () => void {
  useLayoutSlotStore.setState((state) => ({ filled: { ...state.filled, [name]: component } }));
  return () => {
    useLayoutSlotStore.setState((state) => {
      if (state.filled[name] !== component) return state;
      const rest = { ...state.filled };
      delete rest[name];
      return { filled: rest };
    });
  };
}

export function LayoutSlot({ name }: { name: LayoutSlotName }) {
  const Filled = useLayoutSlotStore((state) => state.filled[name]);
  return Filled ? <Filled /> : null;
}
