import { create } from 'zustand';

interface SeeMoreState {
  seeMoreExpanded: boolean;
  setSeeMoreExpanded(expanded: boolean): void;
}

/** Whether today's list shows what lies past the fold; the planning sheet collapses it after a plan. */
export const useSeeMoreStore = create<SeeMoreState>((set) => ({
  seeMoreExpanded: false,
  setSeeMoreExpanded: (seeMoreExpanded) => set({ seeMoreExpanded }),
}));
