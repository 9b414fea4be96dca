import { provideBootNeighbours } from '../boot/neighbours';
import { submitBugReport } from '../diagnostics/report-send';
import { isDesktopShell } from '../shell/bridge/invoke';
import { compareMarkerVersion, parseMarker } from './markers';
import { confirmUpdateSuccess, runUpdateCheck } from './update-cycle';
import {
  consumePendingDiagnosticReport,
  createUpdateFailureAdapter,
  handleUpdateResult,
  pendingDiagnosticReportStore,
} from './update-failures';
import { GettingReadyScreen, UpdateRequiredScreen, UrgentUpdateBanner } from './UpdateScreens';
import { checkVersionFloor, lastFloorWebsiteUrl, repairBelowFloor } from './version-floor';

/**
 * The start reads the pending-update marker and draws the update screens everywhere; the update
 * cycle, the floor and the report file need the desktop program's updater and files.
 */
export function provideUpdateMarkers(): void {
  provideBootNeighbours({
    parseMarker,
    compareMarkerVersion,
    confirmUpdateSuccess,
    UpdateProgressScreen: GettingReadyScreen,
    UpdateRequiredScreen,
    UrgentUpdateBanner,
  });
  // The shipped program keeps the cycle off for now: without a network, a start with it on holds the
  // program's data calls for tens of seconds. The test build runs it against the test updater.
  if (!isDesktopShell() || import.meta.env.MODE !== 'e2e') return;
  provideBootNeighbours({
    checkVersionFloor: () => checkVersionFloor(),
    repairVersionFloor: ({ runUpdateCheck: runUpdateCycle, relaunch }) => repairBelowFloor({ runUpdateCycle, relaunch }),
    getDownloadPageUrl: lastFloorWebsiteUrl,
    updateCycle: { runUpdateCheck, createUpdateFailureAdapter, handleUpdateResult },
    sendPendingDiagnosticReport: () =>
      consumePendingDiagnosticReport({ diagnosticReportAdapter: pendingDiagnosticReportStore(), submitBugReport }),
  });
}
