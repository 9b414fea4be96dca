import { create } from 'zustand';

interface OpenSheetCount {
  openCount: number;
  inc(): void;
  dec(): void;
}

/** Editors open inside a sheet; the sheet leaves Escape to them while any is open. */
export const useOpenSheetCount = create<OpenSheetCount>((set) => ({
  openCount: 0,
  inc: () => set((state) => ({ openCount: state.openCount + 1 })),
  dec: () => set((state) => ({ openCount: Math.max(0, state.openCount - 1) })),
}));

export function getOpenSheetCount(): number {
  return useOpenSheetCount.getState().openCount;
}
