/**
 * What the start-up calls in areas that are built elsewhere: the update cycle and its screens, the
 * update marker's reading, the recovery screen and the restore flows. The composition root builds
 * it once (see app.tsx).
 */
import type { ComponentType } from 'react';
import type { BackupPlatform } from '../backup/platform';
import type { MarkerVerdict, ParsedMarker } from '../update/markers';
import type { UpdateCheckResult } from '../update/update-results';
import type { UpdateCycle } from '../update/update-cycle-parts';
import type { RecoveryScreenProps } from '../recovery/recovery-mode';

export type { RecoveryScreenProps } from '../recovery/recovery-mode';

export type { UpdateCheckResult } from '../update/update-results';

export type { UpdateCycle } from '../update/update-cycle-parts';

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

  parseMarker(text: string): ParsedMarker | null;
  compareMarkerVersion(markerVersion: string, runningVersion: string): MarkerVerdict;
  confirmUpdateSuccess(options: { platform: BackupPlatform }): Promise<{ success: true }>;
  /** Null outside the desktop program: the report file is left in place. */
  sendPendingDiagnosticReport: (() => Promise<void>) | null;

  RecoveryScreen: ComponentType<RecoveryScreenProps>;
  runRestore(sourcePath: string, options: RestoreOptions): Promise<RestoreOutcome>;
  runStartFresh(
    token: string,
    options: { platform: BackupPlatform; closeLiveDb(): Promise<void> },
  ): Promise<{ success: true; preservedPath: string } | { success: false; error: unknown }>;
  restoreErrorMessage(error: { kind: string }, options?: { rollbackFailed?: boolean }): string;
  damagedExportMessage(error: unknown): string;

  UpdateProgressScreen: ComponentType<{ progress?: { percent: number } }>;
  UpdateRequiredScreen: ComponentType<{ websiteUrl: string | undefined; onRetry: () => void }>;
}
