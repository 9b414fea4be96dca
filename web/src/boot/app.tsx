/**
 * The composition root: every screen, layout piece, service of the frame and start-up neighbour is
 * chosen here, once, and handed down as arguments. Leaving one out is a type error, never a silent
 * stand-in. The running application's half (application.tsx) is code of its own, loaded while the
 * start runs, so the first screen waits only for the start-up's code.
 */
import { lazy } from 'react';
import { isDesktopShell } from '../bridge/invoke';
import { restoreErrorMessage, runRestore, runStartFresh } from '../backup/restore-flow';
import { recordAction, type ActionTrailLabel } from '../services/action-trail';
import { captureAnalyticsEvent, dropEventsWhenConsentEnds } from '../services/analytics';
import { captureError, type CapturedError } from '../diagnostics/error-capture';
import { submitBugReport } from '../diagnostics/report-send';
import { preferencesStore, writeShellPreference } from '../services/preferences-store';
import { getInboxProject } from '../domain/projects';
import { setViewPreference } from '../domain/view-preferences';
import { preloadNoteFields } from '../notes/note-fields-code';
import { damagedExportMessage } from '../recovery/recovery-policy';
import { whenFirstScreenDrawn } from '../shell/first-screen';
import { connectPreferences } from '../shell/preferences';
import type { FrameServices } from '../shell/frame-services';
import { compareMarkerVersion, parseMarker } from '../update/markers';
import { confirmUpdateSuccess, runUpdateCheck } from '../update/update-cycle';
import type { UpdateCycle } from '../update/update-cycle-parts';
import {
  consumePendingDiagnosticReport,
  createUpdateFailureAdapter,
  handleUpdateResult,
  pendingDiagnosticReportStore,
} from '../update/update-failures';
import { GettingReadyScreen, UpdateRequiredScreen } from '../update/UpdateScreens';
import { checkVersionFloor, lastFloorWebsiteUrl, repairBelowFloor } from '../update/version-floor';
import { openPlanningSheet } from '../workspace/planning/open-planning';
import { tellUndoNotices } from '../workspace/undo-notices';
import type { Application } from './application';
import type { BootNeighbours, RestoreOptions, RestoreOutcome } from './neighbours';

export interface App {
  neighbours: BootNeighbours;
  frame: FrameServices;
  /** The running application; every call answers the same load. */
  loadApplication(): Promise<Application>;
}

// Only a file that needs recovery shows it, so its code, with the bug composer it offers, loads then.
const RecoveryScreen = lazy(() => import('../recovery/RecoveryScreen').then(({ RecoveryScreen: screen }) => ({ default: screen })));

// The frame names its actions and errors in its own words; the diagnostics check them against their lists.
const frame: FrameServices = {
  recordAction: (label) => recordAction(label as ActionTrailLabel),
  captureAnalyticsEvent: (name, properties) => void captureAnalyticsEvent(name, properties),
  captureError: (report) => captureError(report as CapturedError),
  openPlanningSheet,
  getInboxProject,
  setViewPreference,
};

/** The start-up offers no cancelling, so a cancelled outcome cannot come back from it. */
async function restoreWithoutCancel(sourcePath: string, options: RestoreOptions): Promise<RestoreOutcome> {
  const outcome = await runRestore(sourcePath, options);
  if ('cancelled' in outcome) throw new Error('a restore without a cancel check was cancelled');
  return outcome;
}

const updateCycle: UpdateCycle = { runUpdateCheck, createUpdateFailureAdapter, handleUpdateResult };

/** The update feed, the floor and the report file need the desktop program's updater and files. */
function updateNeighbours(desktop: boolean) {
  if (!desktop) {
    // An unreadable feed passes the floor; the report file, if any, is left in place.
    return {
      checkVersionFloor: () => Promise.resolve('pass' as const),
      repairVersionFloor: () => Promise.resolve('failure' as const),
      getDownloadPageUrl: () => undefined,
      updateCycle: null,
      sendPendingDiagnosticReport: null,
    };
  }
  return {
    checkVersionFloor: () => checkVersionFloor(),
    repairVersionFloor: ({ runUpdateCheck: runUpdateCycle, relaunch }: Parameters<BootNeighbours['repairVersionFloor']>[0]) =>
      repairBelowFloor({ runUpdateCycle, relaunch }),
    getDownloadPageUrl: lastFloorWebsiteUrl,
    updateCycle,
    sendPendingDiagnosticReport: () =>
      consumePendingDiagnosticReport({ diagnosticReportAdapter: pendingDiagnosticReportStore(), submitBugReport }),
  };
}

export function createApp({ desktop = isDesktopShell() }: { desktop?: boolean } = {}): App {
  const neighbours: BootNeighbours = {
    ...updateNeighbours(desktop),
    parseMarker,
    compareMarkerVersion,
    confirmUpdateSuccess,
    RecoveryScreen,
    runRestore: restoreWithoutCancel,
    runStartFresh,
    restoreErrorMessage,
    damagedExportMessage,
    UpdateProgressScreen: GettingReadyScreen,
    UpdateRequiredScreen,
  };
  // For the life of the page: the undo store is shared by every screen, and so is the settings row.
  tellUndoNotices();
  connectPreferences(preferencesStore, writeShellPreference);
  dropEventsWhenConsentEnds();
  // The first project or task a user opens would otherwise wait for the editor's code.
  whenFirstScreenDrawn(preloadNoteFields);
  let application: Promise<Application> | null = null;
  const loadApplication = () => {
    application ??= import('./application').then(({ createApplication }) =>
      createApplication({ updateCycle: neighbours.updateCycle }),
    );
    return application;
  };
  return { neighbours, frame, loadApplication };
}
