/** Start-up steps that succeed and log their names, for tests of the run and of its screens. */
import { createElement } from 'react';
import { vi } from 'vitest';
import type { BackupPlatform } from '../backup/platform';
import { restoreErrorMessage, runStartFresh } from '../backup/restore-flow';
import { damagedExportMessage } from '../recovery/recovery-policy';
import { RecoveryScreen } from '../recovery/RecoveryScreen';
import type { TimeGapResult } from '../shell/navigation/time-gap-store';
import { emptySlots, fakeFrame, fakeScreens } from '../shell/testing/frame';
import { UnsavedChangesDialog } from '../workspace/dialogs/UnsavedChangesDialog';
import type { App } from './app';
import type { Application } from './application';
import { AppShell, type ApplicationParts } from './AppShell';
import type { BootDeps, BootUi } from './boot-run';
import type { BootNeighbours } from './neighbours';

export const GAP: TimeGapResult = { lastOpenedAt: null, gapMs: 0, tier: 'active', isFirstLaunch: true };

export function fakePlatform(overrides: Partial<BackupPlatform> = {}): BackupPlatform {
  return {
    getRestoringMarker: () => Promise.resolve(null),
    resumeInterruptedRestore: () => Promise.resolve({ success: true, path: '/db' }),
    getPendingMarker: () => Promise.resolve(null),
    deleteMarker: () => Promise.resolve(),
    ...overrides,
  } as BackupPlatform;
}

/** Every step succeeds and is logged by name; a test replaces the steps it is about. */
export function fakeDeps(overrides: Partial<BootDeps> = {}) {
  const steps: string[] = [];
  const step =
    <T,>(name: string, value?: T) =>
    () => {
      steps.push(name);
      return Promise.resolve(value as T);
    };
  const deps: BootDeps = {
    isDesktop: true,
    releaseChannel: 'beta',
    appVersion: '0.3.1',
    getCompiledChannel: step('channel', 'beta'),
    checkVersionFloor: step('floor', 'pass' as const),
    repairVersionFloor: step('repair', 'failure' as const),
    getDownloadPageUrl: () => undefined,
    installBackupPlatform: () => {
      steps.push('platform');
      return fakePlatform();
    },
    pauseSyncPoll: () => steps.push('pause'),
    resumeSyncPoll: () => steps.push('resume'),
    detectCorruption: step('integrity', { corrupt: false, errors: [] }),
    parseMarker: null,
    compareMarkerVersion: () => 'stale-marker',
    confirmUpdateSuccess: step('confirm-update'),
    recordUpdateEvent: (name) => steps.push(name),
    sendPendingDiagnosticReport: null,
    emitBackupEvent: (kind) => steps.push(kind),
    reportSelfHealFailureOnce: vi.fn(),
    initDatabase: step('open'),
    runMigrations: step('migrate', 70),
    isFreshDatabase: () => true,
    runDailyAutoBackup: step('daily-backup'),
    hydratePreferences: step('preferences'),
    hydratePanelWidth: step('panel-width'),
    initializeInboxProject: step('inbox'),
    ensureAiConsentRows: step('consent-rows'),
    drainPendingExternalUndo: step('drain'),
    seedTutorial: step('seed'),
    markTutorialSeeded: step('seeded'),
    clearActionTrail: () => steps.push('clear-trail'),
    populateSearchIndex: step('search'),
    initDiagnostics: step('diagnostics'),
    measureTimeGap: step('time-gap', GAP),
    setTimeGap: vi.fn(),
    sleep: (ms) => {
      steps.push(`sleep ${ms}`);
      return Promise.resolve();
    },
    ...overrides,
  };
  return { deps, steps };
}

export function fakeUi() {
  const seen: string[] = [];
  const ui: BootUi = {
    drift: (backend, frontend) => seen.push(`drift ${backend}/${frontend}`),
    phase: (phase) => seen.push(`phase ${phase}`),
    downloadPageUrl: () => {},
    recovery: (mode, details) => seen.push(`recovery ${JSON.stringify(mode)} ${details ?? '-'}`),
    bootError: (message) => seen.push(`error ${message}`),
    migrated: () => {},
    ready: () => seen.push('ready'),
  };
  return { ui, seen };
}


const Nothing = () => null;

/** The application's parts with marked screens, empty layout places and no background hooks. */
export function fakeParts(): ApplicationParts {
  return {
    slots: emptySlots(),
    screens: fakeScreens(),
    UrgentUpdateBanner: Nothing,
    UnsavedChangesDialog,
    useGlobalShortcuts: () => {},
    useDailyPlacementPoll: () => {},
  };
}

/**
 * The application as the start-up composes it, with the parts above, no updater and the real
 * recovery screen; a test gives the neighbours its case is about.
 */
export function fakeApp(neighbours: Partial<BootNeighbours> = {}): App {
  const parts = fakeParts();
  const application: Application = ({ frame }) => createElement(AppShell, { parts, frame });
  return {
    neighbours: {
      checkVersionFloor: () => Promise.resolve('pass'),
      repairVersionFloor: () => Promise.resolve('failure'),
      getDownloadPageUrl: () => undefined,
      updateCycle: null,
      parseMarker: () => null,
      compareMarkerVersion: () => 'unparseable',
      confirmUpdateSuccess: () => Promise.resolve({ success: true }),
      sendPendingDiagnosticReport: null,
      RecoveryScreen,
      runRestore: () => Promise.resolve({ success: true }),
      runStartFresh,
      restoreErrorMessage,
      damagedExportMessage,
      UpdateProgressScreen: Nothing,
      UpdateRequiredScreen: Nothing,
      ...neighbours,
    },
    frame: fakeFrame(),
    loadApplication: () => Promise.resolve(application),
  };
}
