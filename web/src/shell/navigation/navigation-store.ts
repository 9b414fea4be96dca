import { create } from 'zustand';
import { closePanelNow, openPanel } from '../layout/panel-store';
import { defaultEntityTypeForView, type ViewId } from './views';

export const NAV_HISTORY_LIMIT = 50;

export interface NavigationEntry {
  view: ViewId;
  entityId: string | null;
  entityType: string | null;
  archiveMode: boolean;
}

export interface NavigateOptions {
  /** "secondary" opens the view in the detail panel; anything else means the primary region. */
  target?: string;
  entityType?: string | null;
  archiveMode?: boolean;
  isNew?: boolean;
}

export type UnsavedChangesIntent =
  | { kind: 'navigate'; view: ViewId; entityId: string | null; options: NavigateOptions }
  | { kind: 'back' }
  | { kind: 'forward' }
  | { kind: 'close' }
  | { kind: 'close-panel' };

export interface PendingNavigation {
  view: ViewId;
  entityId: string | null;
  entityType: string | null;
}

export type IntentDecision = 'proceed' | 'cancel';

/** The last move made, a new record each time, for whoever follows the navigation. */
export type NavigationMove = { kind: 'opened'; view: ViewId } | { kind: 'back' } | { kind: 'forward' };

export interface NavigationState {
  currentView: ViewId;
  selectedEntityId: string | null;
  entityType: string | null;
  archiveMode: boolean;
  isNewEntity: boolean;
  openPlanning: boolean;
  backStack: NavigationEntry[];
  forwardStack: NavigationEntry[];
  welcomeBackActive: boolean;
  showStaleNudge: boolean;
  pendingNavigation: PendingNavigation | null;
  unsavedChangesActive: boolean;
  unsavedChangesIntent: UnsavedChangesIntent | null;
  secondaryUnsavedChangesActive: boolean;
  secondaryUnsavedChangesIntent: UnsavedChangesIntent | null;
  lastMove: NavigationMove | null;

  navigateTo(view: ViewId, entityId?: string | null, options?: NavigateOptions): void;
  navigateBack(): void;
  navigateForward(): void;
  setUnsavedChangesActive(active: boolean): void;
  resolveUnsavedChangesIntent(decision: IntentDecision): void;
  setSecondaryUnsavedChangesActive(active: boolean): void;
  resolveSecondaryUnsavedChangesIntent(decision: IntentDecision): void;
  requestClosePanel(): boolean;
  clearNewEntity(): void;
  setOpenPlanning(flag: boolean): void;
  setWelcomeBackActive(flag: boolean): void;
  dismissStaleNudge(): void;
  executePendingNavigation(): void;
}

function pushBounded(stack: NavigationEntry[], entry: NavigationEntry): NavigationEntry[] {
  const kept = stack.length >= NAV_HISTORY_LIMIT ? stack.slice(stack.length - NAV_HISTORY_LIMIT + 1) : stack;
  return [...kept, entry];
}

function currentEntry(state: NavigationState): NavigationEntry {
  return {
    view: state.currentView,
    entityId: state.selectedEntityId,
    entityType: state.entityType,
    archiveMode: state.archiveMode,
  };
}

export const useNavigationStore = create<NavigationState>((set, get) => {
  /** Opens a view, without the unsaved-changes check. */
  const perform = (view: ViewId, entityId: string | null, options: NavigateOptions): void => {
    if (options.target === 'secondary') {
      openPanel(view, entityId);
      return;
    }
    const entityType = options.entityType ?? defaultEntityTypeForView(view);
    const state = get();
    if (state.welcomeBackActive) {
      set({ showStaleNudge: true, pendingNavigation: { view, entityId, entityType } });
      return;
    }
    set({
      backStack: pushBounded(state.backStack, currentEntry(state)),
      forwardStack: [],
      currentView: view,
      selectedEntityId: entityId,
      entityType,
      archiveMode: options.archiveMode ?? false,
      isNewEntity: options.isNew ?? false,
      lastMove: { kind: 'opened', view },
    });
  };

  const move = (direction: 'back' | 'forward'): void => {
    const state = get();
    const from = direction === 'back' ? state.backStack : state.forwardStack;
    const entry = from[from.length - 1];
    if (!entry) return;
    const remaining = from.slice(0, -1);
    const other = pushBounded(direction === 'back' ? state.forwardStack : state.backStack, currentEntry(state));
    set({
      ...(direction === 'back'
        ? { backStack: remaining, forwardStack: other }
        : { forwardStack: remaining, backStack: other }),
      currentView: entry.view,
      selectedEntityId: entry.entityId,
      entityType: entry.entityType,
      archiveMode: entry.archiveMode,
      isNewEntity: false,
      openPlanning: false,
      lastMove: { kind: direction },
    });
  };

  return {
    currentView: 'daily',
    selectedEntityId: null,
    entityType: null,
    archiveMode: false,
    isNewEntity: false,
    openPlanning: false,
    backStack: [],
    forwardStack: [],
    welcomeBackActive: false,
    showStaleNudge: false,
    pendingNavigation: null,
    unsavedChangesActive: false,
    unsavedChangesIntent: null,
    secondaryUnsavedChangesActive: false,
    secondaryUnsavedChangesIntent: null,
    lastMove: null,

    navigateTo(view, entityId = null, options = {}) {
      const state = get();
      if (options.target === 'secondary') {
        if (state.secondaryUnsavedChangesActive) {
          set({ secondaryUnsavedChangesIntent: { kind: 'navigate', view, entityId, options } });
          return;
        }
      } else if (state.unsavedChangesActive) {
        set({ unsavedChangesIntent: { kind: 'navigate', view, entityId, options } });
        return;
      }
      perform(view, entityId, options);
    },

    navigateBack() {
      if (get().unsavedChangesActive) {
        set({ unsavedChangesIntent: { kind: 'back' } });
        return;
      }
      move('back');
    },

    navigateForward() {
      if (get().unsavedChangesActive) {
        set({ unsavedChangesIntent: { kind: 'forward' } });
        return;
      }
      move('forward');
    },

    setUnsavedChangesActive(active) {
      set(active ? { unsavedChangesActive: true } : { unsavedChangesActive: false, unsavedChangesIntent: null });
    },

    resolveUnsavedChangesIntent(decision) {
      const intent = get().unsavedChangesIntent;
      if (!intent) return;
      set({ unsavedChangesIntent: null });
      if (decision !== 'proceed') return;
      switch (intent.kind) {
        case 'navigate':
          perform(intent.view, intent.entityId, intent.options);
          break;
        case 'back':
        case 'forward':
          move(intent.kind);
          break;
        default:
          // "close" is carried out by the window-close guard itself.
          break;
      }
    },

    setSecondaryUnsavedChangesActive(active) {
      set(
        active
          ? { secondaryUnsavedChangesActive: true }
          : { secondaryUnsavedChangesActive: false, secondaryUnsavedChangesIntent: null },
      );
    },

    resolveSecondaryUnsavedChangesIntent(decision) {
      const intent = get().secondaryUnsavedChangesIntent;
      if (!intent) return;
      set({ secondaryUnsavedChangesIntent: null });
      if (decision !== 'proceed') return;
      if (intent.kind === 'navigate') perform(intent.view, intent.entityId, intent.options);
      else if (intent.kind === 'close-panel') closePanelNow();
    },

    requestClosePanel() {
      if (!get().secondaryUnsavedChangesActive) return true;
      set({ secondaryUnsavedChangesIntent: { kind: 'close-panel' } });
      return false;
    },

    clearNewEntity() {
      set({ isNewEntity: false });
    },

    setOpenPlanning(flag) {
      set({ openPlanning: flag });
    },

    setWelcomeBackActive(flag) {
      set({ welcomeBackActive: flag, showStaleNudge: false, pendingNavigation: null });
    },

    dismissStaleNudge() {
      set({ showStaleNudge: false, pendingNavigation: null });
    },

    executePendingNavigation() {
      const pending = get().pendingNavigation;
      if (!pending) return;
      set({ showStaleNudge: false, pendingNavigation: null, welcomeBackActive: false });
      get().navigateTo(pending.view, pending.entityId, { entityType: pending.entityType });
    },
  };
});

/** Which view and entity the primary region shows, as one value that changes when either does. */
export function useShownView(): string {
  return useNavigationStore((state) => `${state.currentView}:${state.selectedEntityId ?? ''}`);
}

export function navigateTo(view: ViewId, entityId: string | null = null, options: NavigateOptions = {}): void {
  useNavigationStore.getState().navigateTo(view, entityId, options);
}

export function navigateBack(): void {
  useNavigationStore.getState().navigateBack();
}

export function navigateForward(): void {
  useNavigationStore.getState().navigateForward();
}
