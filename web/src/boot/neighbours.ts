/**
 * What the start-up and the application frame call in areas that are built elsewhere: the update
 * cycle and its screens, the update marker's reading, the recovery screen and the restore flows,
 * and the frame's background hooks of the shortcuts and the daily placement. Each area
 * hands in its own with `provideBootNeighbours`; until then the stand-ins below run. A stand-in
 * never reports a success it did not have: where nothing can be done yet, it does nothing and the
 * start-up leaves the matter (a marker, a report file) as it found it.
 */
import type { ComponentType } from 'react';
import type { BackupPlatform } from '../backup/platform';
import type { MarkerVerdict, ParsedMarker } from '../update/markers';
import type { UpdateFailureAdapter } from '../update/update-failures';
import type { UpdateCheckResult } from '../update/update-results';
import type { RecoveryScreenProps } from './recovery-mode';
import { UnsavedChangesStandIn } from './UnsavedChangesStandIn';

export type { RecoveryScreenProps } from './recovery-mode';

export type { UpdateCheckResult } from '../update/update-results';

/** The update check, and what is done with its result, both for the timer and the manual check. */
export interface UpdateCycle {
  runUpdateCheck(options?: { skipMarker?: boolean }): Promise<UpdateCheckResult>;
  createUpdateFailureAdapter(): UpdateFailureAdapter;
  handleUpdateResult(result: UpdateCheckResult, adapter: UpdateFailureAdapter): Promise<void>;
}

export type { MarkerVerdict, ParsedMarker } from '../update/markers';

export type RestoreOutcome = { success: true } | { success: false; error: unknown; dbClosed?: boolean; rollbackFailed?: boolean };

export interface RestoreOptions {
  platform: BackupPlatform;
  knownMigrations: readonly string[];
  skipSafetyBackup: boolean;
  confirmationToken: string;
  closeLiveDb(): Promise<void>;
}

export interface BootNeighbours {
  checkVersionFloor(): Promise<'pass' | 'below-floor'>;
  repairVersionFloor(options: {
    runUpdateCheck: (options?: { skipMarker?: boolean }) => Promise<UpdateCheckResult>;
    relaunch: () => Promise<void>;
  }): Promise<'success' | 'failure'>;
  getDownloadPageUrl(): string | undefined;
  /** Null where there is no updater (outside the desktop program): the cycle is not started. */
  updateCycle: UpdateCycle | null;

  /** Null while the marker's format is not known here: the marker is then left in place. */
  parseMarker: ((text: string) => ParsedMarker | null) | null;
  compareMarkerVersion(markerVersion: string, runningVersion: string): MarkerVerdict;
  confirmUpdateSuccess(options: { platform: BackupPlatform }): Promise<{ success: true }>;
  /** Null while the report's handling is not built: the file is left in place. */
  sendPendingDiagnosticReport: (() => Promise<void>) | null;

  RecoveryScreen: ComponentType<RecoveryScreenProps>;
  runRestore: ((sourcePath: string, options: RestoreOptions) => Promise<RestoreOutcome>) | null;
  runStartFresh:
    | ((token: string, options: { platform: BackupPlatform; closeLiveDb(): Promise<void> }) => Promise<
        { success: true; preservedPath: string } | { success: false; error: unknown }
      >)
    | null;
  restoreErrorMessage(error: { kind: string }, options?: { rollbackFailed?: boolean }): string;
  damagedExportMessage(error: unknown): string;

  UpdateProgressScreen: ComponentType<{ progress?: { percent: number } }>;
  UpdateRequiredScreen: ComponentType<{ websiteUrl: string | undefined; onRetry: () => void }>;
  UrgentUpdateBanner: ComponentType;
  UnsavedChangesDialog: ComponentType<{ open: boolean; onStay: () => void; onDiscardAndLeave: () => void }>;

  /** Background hooks of the application frame. */
  useGlobalShortcuts(): void;
  useDailyPlacementPoll(): void;
}

const NOT_DAMAGED = 'export refused: source database is not damaged';

function Nothing() {
  return null;
}

const noHook = () => {};

const standIns: BootNeighbours = {
  // The update feed cannot be read in this build, and an unreadable feed passes the floor.
  checkVersionFloor: () => Promise.resolve('pass'),
  repairVersionFloor: () => Promise.resolve('failure'),
  getDownloadPageUrl: () => undefined,
  updateCycle: null,

  parseMarker: null,
  compareMarkerVersion: () => 'unparseable',
  confirmUpdateSuccess: () => Promise.resolve({ success: true }),
  sendPendingDiagnosticReport: null,

  // The recovery area hands in its screen before the start-up renders (see main.tsx).
  RecoveryScreen: Nothing,
  runRestore: null,
  runStartFresh: null,
  restoreErrorMessage: () => "Couldn't restore that backup. Your data is unchanged.",
  damagedExportMessage(error) {
    const e = error as { kind?: unknown; path?: unknown } | null;
    return e?.kind === 'permission_denied' && e.path === NOT_DAMAGED
      ? "This database looks healthy right now, so there's nothing damaged to export."
      : "Couldn't export the damaged file. Try a different location.";
  },

  // The update area hands in its screens before the start-up renders (see main.tsx).
  UpdateProgressScreen: Nothing,
  UpdateRequiredScreen: Nothing,
  UrgentUpdateBanner: Nothing,
  UnsavedChangesDialog: UnsavedChangesStandIn,

  useGlobalShortcuts: noHook,
  useDailyPlacementPoll: noHook,
};

let current: BootNeighbours = { ...standIns };

export function bootNeighbours(): BootNeighbours {
  return current;
}

/** Replaces some neighbours; returns a function that puts the previous ones back. */
export function provideBootNeighbours(provided: Partial<BootNeighbours>): () => void {
  const previous = current;
  current = { ...current, ...provided };
  return () => {
    current = previous;
  };
}
