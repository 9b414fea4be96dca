/**
 * The start-up run: the channel and version checks, then up to three attempts at repairing,
 * checking, opening and preparing the database. Every step the run takes is a call of `deps`;
 * what the user sees is told to `ui`.
 */
import type { BackupPlatform } from '../backup/platform';
import type { CorruptionProbe } from '../backup/runners';
import type { PreMigrationBackup } from '../data/migrations';
import type { TimeGapResult } from '../shell/navigation/time-gap-store';
import { hostErrorMessage, normalizeHostError } from '../bridge/host-error';
import { compareChannels } from './channel';
import type { MarkerVerdict, ParsedMarker } from './neighbours';
import { recoveryModeFor, type RecoveryMode } from '../recovery/recovery-mode';
import { recoveryErrorClass } from '../recovery/recovery-policy';

export const RELEASE_CHANNEL_FALLBACK = 'beta';
export const BOOT_ATTEMPTS = 3;
export const RETRY_DELAY_MS = 500;
export const AFTER_MIGRATIONS_PAUSE_MS = 200;
export const BOOT_ERROR_TEXT = 'Restarting usually fixes this.';
export const DISK_FULL_TEXT = 'The disk is full. Free some space on it, then try again.';

export type BootPhase = 'checking' | 'repairing' | 'blocked' | 'clear';

export interface BootUi {
  drift(backendValue: string, frontendValue: string): void;
  phase(phase: BootPhase): void;
  downloadPageUrl(url: string | undefined): void;
  recovery(mode: RecoveryMode, technicalDetails: string | null): void;
  bootError(message: string): void;
  /** The file's schema is in place; the upkeep steps and the pause after migrations follow. */
  migrated(): void;
  ready(): void;
}

export interface BootDeps {
  isDesktop: boolean;
  releaseChannel: string;
  appVersion: string;
  getCompiledChannel(): Promise<string>;
  checkVersionFloor(): Promise<'pass' | 'below-floor'>;
  repairVersionFloor(): Promise<'success' | 'failure'>;
  getDownloadPageUrl(): string | undefined;

  installBackupPlatform(): BackupPlatform;
  pauseSyncPoll(): void;
  resumeSyncPoll(): void;
  detectCorruption(platform: BackupPlatform): Promise<CorruptionProbe>;
  parseMarker: ((text: string) => ParsedMarker | null) | null;
  compareMarkerVersion(markerVersion: string, runningVersion: string): MarkerVerdict;
  confirmUpdateSuccess(platform: BackupPlatform): Promise<unknown>;
  recordUpdateEvent(name: 'update_install_failed' | 'update_install_succeeded'): void;
  sendPendingDiagnosticReport: (() => Promise<void>) | null;
  emitBackupEvent(kind: string): void;
  reportSelfHealFailureOnce(error: unknown): void;

  initDatabase(): Promise<unknown>;
  runMigrations(backup: PreMigrationBackup): Promise<number>;
  isFreshDatabase(): boolean;
  runDailyAutoBackup(): Promise<void>;
  hydratePreferences(): Promise<void>;
  hydratePanelWidth(): Promise<void>;
  initializeInboxProject(): Promise<void>;
  ensureAiConsentRows(): Promise<void>;
  drainPendingExternalUndo(): Promise<unknown>;
  seedTutorial(): Promise<void>;
  markTutorialSeeded(): Promise<void>;
  clearActionTrail(): void;
  populateSearchIndex(): Promise<void>;
  initDiagnostics(): Promise<void>;
  measureTimeGap(): Promise<TimeGapResult>;
  setTimeGap(result: TimeGapResult): void;
  sleep(ms: number): Promise<void>;
}

/** The quick check could not run at all: like a lock, worth another attempt, not recovery. */
export class QuickCheckUnavailable extends Error {
  constructor(reason: string) {
    super(`quick_check could not run: ${reason}`);
    this.name = 'QuickCheckUnavailable';
  }
}

const DAMAGED_FILE = /malformed|not a database|disk image|corrupt|file is encrypted/i;

function retryable(error: unknown): boolean {
  return error instanceof QuickCheckUnavailable || hostErrorMessage(error).includes('database is locked');
}

/** What lasts across the attempts of one run. */
interface RunState {
  fresh: boolean | null;
  seeded: boolean;
}

type AttemptEnd = 'ready' | 'screen';

async function checkChannel(deps: BootDeps, ui: BootUi): Promise<boolean> {
  let backend: string | null = null;
  let rawError: string | undefined;
  try {
    const answer = await deps.getCompiledChannel();
    backend = typeof answer === 'string' ? answer : null;
  } catch (error) {
    rawError = hostErrorMessage(error);
  }
  const comparison = compareChannels({
    backend,
    frontend: deps.releaseChannel,
    ...(rawError !== undefined ? { frontendError: rawError } : {}),
  });
  if (!comparison.mismatch) return true;
  console.error('Channel drift detected — refusing to boot:', comparison);
  const backendValue = 'backendValue' in comparison ? comparison.backendValue : comparison.rawError;
  ui.drift(backendValue || 'unreadable', comparison.frontendValue || RELEASE_CHANNEL_FALLBACK);
  return false;
}

/** Runs the update cycle to get past the minimum version; the "Try again" of the blocked screen runs it too. */
export async function repairFloor(deps: BootDeps, ui: BootUi): Promise<void> {
  ui.phase('repairing');
  const outcome = await deps.repairVersionFloor();
  if (outcome === 'success') return;
  ui.downloadPageUrl(deps.getDownloadPageUrl());
  ui.phase('blocked');
}

async function resumeInterruptedRestore(
  deps: BootDeps,
  platform: BackupPlatform,
): Promise<{ failed: boolean; error: unknown }> {
  const marker = await platform.getRestoringMarker();
  if (!marker) return { failed: false, error: undefined };
  deps.pauseSyncPoll();
  try {
    const outcome = await platform.resumeInterruptedRestore();
    if (!outcome?.success) {
      console.warn('resume_interrupted_restore did not report success');
      return { failed: true, error: undefined };
    }
    return { failed: false, error: undefined };
  } catch (error) {
    console.warn('restoring-marker self-heal skipped:', error);
    return { failed: true, error };
  } finally {
    deps.resumeSyncPoll();
  }
}

/** Answers true when the marker shows the last update did not take (the recovery screen follows). */
async function settlePendingMarker(deps: BootDeps, platform: BackupPlatform): Promise<boolean> {
  const parse = deps.parseMarker;
  if (!parse) return false;
  try {
    const text = await platform.getPendingMarker();
    if (!text) return false;
    const marker = parse(text);
    if (!marker) {
      await platform.deleteMarker();
      return false;
    }
    switch (deps.compareMarkerVersion(marker.update_version, deps.appVersion)) {
      case 'update-failed':
        deps.recordUpdateEvent('update_install_failed');
        return true;
      case 'update-succeeded':
        await deps.confirmUpdateSuccess(platform);
        deps.recordUpdateEvent('update_install_succeeded');
        return false;
      case 'unparseable':
      case 'stale-marker':
        await platform.deleteMarker();
        return false;
    }
  } catch (error) {
    console.warn('pending-marker check skipped:', error);
  }
  return false;
}

async function upkeep(label: string, step: () => Promise<unknown>): Promise<void> {
  try {
    await step();
  } catch (error) {
    console.warn(label, error);
  }
}

async function attempt(deps: BootDeps, ui: BootUi, run: RunState): Promise<AttemptEnd> {
  let selfHealFailed = false;
  let selfHealError: unknown;
  const reportIfFailed = () => {
    if (selfHealFailed) deps.reportSelfHealFailureOnce(selfHealError);
  };

  // The browser-only mode has no backup platform: its database lives and ends with the page.
  let backup: PreMigrationBackup = 'none';
  if (deps.isDesktop) {
    const platform = deps.installBackupPlatform();
    backup = platform;
    const resumed = await resumeInterruptedRestore(deps, platform);
    selfHealFailed = resumed.failed;
    selfHealError = resumed.error;

    let probe: CorruptionProbe | null = null;
    try {
      probe = await deps.detectCorruption(platform);
    } catch (error) {
      console.warn('quick_check skipped:', error);
    }
    if (probe?.unknown) throw new QuickCheckUnavailable(probe.errors[0] ?? 'unknown error');
    if (probe?.corrupt) {
      reportIfFailed();
      ui.recovery({ kind: 'corruption' }, probe.errors.join('\n'));
      return 'screen';
    }

    if (await settlePendingMarker(deps, platform)) {
      reportIfFailed();
      ui.recovery({ kind: 'migration-failure', cause: 'update-failure' }, null);
      return 'screen';
    }

    const sendReport = deps.sendPendingDiagnosticReport;
    if (sendReport) await upkeep('pending-diagnostic-report check skipped:', sendReport);
  }

  try {
    await deps.initDatabase();
  } catch (error) {
    const message = hostErrorMessage(error);
    if (deps.isDesktop && DAMAGED_FILE.test(message)) {
      deps.emitBackupEvent('backup.corruption_detected');
      reportIfFailed();
      ui.recovery({ kind: 'corruption' }, message);
      return 'screen';
    }
    throw error;
  }

  let applied: number;
  try {
    applied = await deps.runMigrations(backup);
    // Decided by the first attempt that got this far: a retried attempt finds the migrations
    // recorded and would take a new database for an old one.
    run.fresh ??= deps.isFreshDatabase();
  } catch (error) {
    if (!deps.isDesktop || retryable(error)) throw error;
    const message = hostErrorMessage(error);
    reportIfFailed();
    ui.recovery(recoveryModeFor({ kind: 'migration-error', message }), message);
    return 'screen';
  }
  ui.migrated();
  if (applied > 0) await deps.sleep(AFTER_MIGRATIONS_PAUSE_MS);

  if (deps.isDesktop) await deps.runDailyAutoBackup();

  await deps.hydratePreferences();
  await deps.hydratePanelWidth();
  await deps.initializeInboxProject();
  await deps.ensureAiConsentRows();

  await upkeep('pending external undo drain skipped:', deps.drainPendingExternalUndo);

  if (run.fresh && !run.seeded) {
    try {
      await deps.seedTutorial();
      run.seeded = true;
      await deps.markTutorialSeeded();
    } catch (error) {
      console.warn('tutorial seed skipped:', error);
    } finally {
      deps.clearActionTrail();
    }
  }

  await upkeep('search index rebuild skipped:', deps.populateSearchIndex);
  await deps.initDiagnostics();
  reportIfFailed();
  deps.setTimeGap(await deps.measureTimeGap());
  ui.ready();
  return 'ready';
}

/** Restarting does not help a full disk; freeing space does. */
function isDiskFull(error: unknown): boolean {
  const hostError = normalizeHostError(error);
  return hostError.kind === 'disk_space_low' || recoveryErrorClass(hostError.message) === 'insufficient_space';
}

export async function runBoot(deps: BootDeps, ui: BootUi): Promise<void> {
  if (deps.isDesktop && !(await checkChannel(deps, ui))) return;

  if ((await deps.checkVersionFloor()) === 'below-floor') {
    await repairFloor(deps, ui);
    return;
  }
  ui.phase('clear');

  const run: RunState = { fresh: null, seeded: false };
  for (let n = 0; n < BOOT_ATTEMPTS; n++) {
    try {
      await attempt(deps, ui, run);
      return;
    } catch (error) {
      if (retryable(error) && n < BOOT_ATTEMPTS - 1) {
        console.warn(`Init attempt ${n + 1} hit lock, retrying...`);
        await deps.sleep(RETRY_DELAY_MS);
        continue;
      }
      console.error('Failed to initialize:', error);
      ui.bootError(isDiskFull(error) ? DISK_FULL_TEXT : BOOT_ERROR_TEXT);
      return;
    }
  }
}
