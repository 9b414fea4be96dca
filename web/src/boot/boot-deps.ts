/** The start-up's steps, each bound to the module that does it. */
import { drainFrom, pauseSyncPoll, resumeSyncPoll } from '../ai-access/sync-poll';
import { ensureAiConsentRows } from '../ai-access/consent-rows';
import { runDailyAutoBackup } from '../backup/daily-backup';
import { emitBackupEvent } from '../backup/events';
import { getBackupPlatform, initBackupPlatform, isBackupSupported } from '../backup/platform';
import { detectCorruption } from '../backup/runners';
import { getDatabase, initDatabase, RELEASE_CHANNEL } from '../data';
import { isFreshDatabase, runMigrations } from '../data/migrations';
import { clearActionTrail } from '../services/action-trail';
import { APP_VERSION } from '../services/build-facts';
import { getNow } from '../services/clock';
import { initDiagnostics } from '../diagnostics/init';
import { preferencesStore } from '../services/preferences-store';
import { recordUpdateEvent } from '../diagnostics/update-telemetry';
import { initializeInboxProject } from '../domain/projects';
import { populateSearchIndex } from '../domain/search';
import { getViewPreference } from '../domain/view-preferences';
import { measureTimeGap } from '../workspace/time-gap';
import { invoke } from '../bridge/invoke';
import { hydratePanelWidth } from '../shell/layout/panel-store';
import { useTimeGapStore } from '../shell/navigation/time-gap-store';
import { restartProcess } from '../shell/process';
import type { BootDeps } from './boot-run';
import type { BootNeighbours } from './neighbours';
import { reportSelfHealFailureOnce } from './self-heal-report';

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

export function createBootDeps(neighbours: BootNeighbours): BootDeps {
  return {
    isDesktop: isBackupSupported(),
    releaseChannel: RELEASE_CHANNEL,
    appVersion: APP_VERSION,
    getCompiledChannel: () => invoke('get_compiled_channel'),
    checkVersionFloor: () => neighbours.checkVersionFloor(),
    repairVersionFloor: () => {
      const cycle = neighbours.updateCycle;
      if (!cycle) return Promise.resolve('failure');
      return neighbours.repairVersionFloor({ runUpdateCheck: (options) => cycle.runUpdateCheck(options), relaunch: restartProcess });
    },
    getDownloadPageUrl: () => neighbours.getDownloadPageUrl(),

    installBackupPlatform() {
      initBackupPlatform();
      return getBackupPlatform();
    },
    pauseSyncPoll,
    resumeSyncPoll,
    detectCorruption,
    parseMarker: neighbours.parseMarker,
    compareMarkerVersion: (markerVersion, runningVersion) => neighbours.compareMarkerVersion(markerVersion, runningVersion),
    confirmUpdateSuccess: (platform) => neighbours.confirmUpdateSuccess({ platform }),
    recordUpdateEvent: (name) => recordUpdateEvent(name),
    sendPendingDiagnosticReport: neighbours.sendPendingDiagnosticReport,
    emitBackupEvent: (kind) => emitBackupEvent({ kind }),
    reportSelfHealFailureOnce,

    initDatabase: () => initDatabase(),
    runMigrations: (backup) => runMigrations(backup),
    isFreshDatabase,
    runDailyAutoBackup: () => runDailyAutoBackup(getNow(), { retention: 'always' }),
    hydratePreferences: () => preferencesStore.getState().hydrate(),
    hydratePanelWidth: () => hydratePanelWidth(getViewPreference),
    initializeInboxProject,
    ensureAiConsentRows,
    drainPendingExternalUndo: () => drainFrom(getDatabase(), true),
    seedTutorial: async () => (await import('../getting-started/whole-database')).seedGettingStartedTraining(),
    markTutorialSeeded: () => preferencesStore.getState().updatePreference('tutorial_seeded', 1),
    clearActionTrail,
    populateSearchIndex,
    initDiagnostics,
    measureTimeGap,
    setTimeGap: (result) => useTimeGapStore.getState().setGapResult(result),
    sleep,
  };
}
