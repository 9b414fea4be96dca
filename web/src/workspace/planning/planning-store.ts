/** The planning session: whether the sheet is open, its step, the user's choices and what to restore. */
import { create } from 'zustand';
import type { ProjectSelection } from '../../domain/daily-planning';
import { loadDailyPlanningData, saveDailyPlanning, type DailyPlanningSnapshot } from '../../domain/planning-snapshot';
import { undoStore } from '../../domain/undo-store';
import { preferencesStore } from '../../services/preferences-store';
import { announce } from '../../shell/notices/announce';
import { triggerRefresh } from '../../shell/notices/refresh-store';
import { changedSinceOpening, entriesToKeep, thresholdsChanged } from './session-restore';

export type PlanningPhase = 'picker' | 'sort-overlay';

interface SessionFields {
  open: boolean;
  sessionActive: boolean;
  phase: PlanningPhase;
  bannerShown: boolean;
  selections: Map<string, ProjectSelection>;
  filterSelections: Map<string, boolean>;
  sessionSnapshot: DailyPlanningSnapshot | null;
  undoStackLengthAtOpen: number;
  /** The undo entries present at opening; the cancel keeps only those. */
  undoEntryIdsAtOpen: ReadonlySet<string>;
}

interface DailyPlanningState extends SessionFields {
  openSheet(): Promise<void>;
  closeSheet(): void;
  cancelSheet(): Promise<void>;
  setPhase(phase: PlanningPhase): void;
  markBannerShown(): void;
  setSelections(selections: ReadonlyMap<string, ProjectSelection>): void;
  setSelection(key: string, value: ProjectSelection): void;
  setFilterSelections(selections: ReadonlyMap<string, boolean>): void;
  setFilterSelection(key: string, value: boolean): void;
}

const initial = (): SessionFields => ({
  open: false,
  sessionActive: false,
  phase: 'picker',
  bannerShown: false,
  selections: new Map(),
  filterSelections: new Map(),
  sessionSnapshot: null,
  undoStackLengthAtOpen: 0,
  undoEntryIdsAtOpen: new Set(),
});

async function restoreOpening(opening: DailyPlanningSnapshot): Promise<void> {
  const current = await loadDailyPlanningData();
  await saveDailyPlanning(changedSinceOpening(opening, current));
  if (thresholdsChanged(opening, current) && preferencesStore.getState().hydrated) {
    await preferencesStore.getState().hydrate();
  }
}

export const useDailyPlanningStore = create<DailyPlanningState>()((set, get) => ({
  ...initial(),

  async openSheet() {
    // A second request while a session runs must not take a new snapshot over the first one.
    if (get().sessionActive || get().open) return;
    set({ sessionActive: true });
    let snapshot: DailyPlanningSnapshot;
    try {
      snapshot = await loadDailyPlanningData();
    } catch (error) {
      console.error('[planning] the day could not be read, so the sheet stays closed:', error);
      set({ sessionActive: false });
      return;
    }
    const { undoStack } = undoStore;
    set({
      ...initial(),
      open: true,
      sessionActive: true,
      sessionSnapshot: snapshot,
      undoStackLengthAtOpen: undoStack.length,
      undoEntryIdsAtOpen: new Set(undoStack.map((entry) => entry.id)),
    });
  },

  closeSheet() {
    set(initial());
  },

  async cancelSheet() {
    const { open, sessionSnapshot, undoEntryIdsAtOpen } = get();
    // A second close request while the first one restores must not restore or announce again.
    if (!open) return;
    set({ open: false });
    try {
      if (sessionSnapshot) await restoreOpening(sessionSnapshot);
    } catch (error) {
      // The session's undo entries are then the only way back, so they stay on the stack.
      console.error('[planning] the day could not be restored:', error);
      triggerRefresh();
      get().closeSheet();
      return;
    }
    const undo = undoStore;
    undo.truncateUndoStack(entriesToKeep(undo.undoStack, undoEntryIdsAtOpen));
    triggerRefresh();
    announce('Discarded');
    get().closeSheet();
  },

  setPhase: (phase) => set({ phase }),
  markBannerShown: () => set({ bannerShown: true }),
  setSelections: (selections) => set({ selections: new Map(selections) }),
  setSelection: (key, value) => set((state) => ({ selections: new Map(state.selections).set(key, value) })),
  setFilterSelections: (selections) => set({ filterSelections: new Map(selections) }),
  setFilterSelection: (key, value) => set((state) => ({ filterSelections: new Map(state.filterSelections).set(key, value) })),
}));
