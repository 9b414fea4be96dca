import { create } from 'zustand';

export type TimeGapTier = 'active' | 'short' | 'medium' | 'long' | 'extended';

export interface TimeGapResult {
  lastOpenedAt: string | null;
  gapMs: number;
  tier: TimeGapTier;
  isFirstLaunch: boolean;
}

interface TimeGapState {
  gapResult: TimeGapResult | null;
  setGapResult(result: TimeGapResult | null): void;
}

/** Set once per start by the boot, read by the router's welcome-back gating. */
export const useTimeGapStore = create<TimeGapState>((set) => ({
  gapResult: null,
  setGapResult: (gapResult) => set({ gapResult }),
}));
