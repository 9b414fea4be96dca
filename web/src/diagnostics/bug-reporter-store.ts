import { create } from 'zustand';
import { recordAction } from '../services/action-trail';

export interface CrashRecovery {
  logRecovered: boolean;
}

interface BugReporterState {
  open: boolean;
  crashRecovery: CrashRecovery | undefined;
  openComposer(crashRecovery?: CrashRecovery): void;
  closeComposer(): void;
}

export const useBugReporterStore = create<BugReporterState>()((set) => ({
  open: false,
  crashRecovery: undefined,
  openComposer(crashRecovery) {
    recordAction('opened_bug_reporter');
    set({ open: true, crashRecovery });
  },
  closeComposer() {
    set({ open: false, crashRecovery: undefined });
  },
}));

export function openComposer(crashRecovery?: CrashRecovery): void {
  useBugReporterStore.getState().openComposer(crashRecovery);
}
