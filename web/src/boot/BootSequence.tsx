import { useStore } from 'zustand';
import { Suspense, useEffect, useRef, useState } from 'react';
import { getBackupPlatform } from '../backup/platform';
import { toBackupError } from '../backup/policy';
import { closeDatabaseIfOpen } from '../data';
import { MIGRATIONS } from '../data/migrations';
import { BetaConsentGate } from '../diagnostics/BetaConsentGate';
import { hydrateOutbox } from '../services/outbox';
import { preferencesStore } from '../services/preferences-store';
import { recordUpdateEvent } from '../diagnostics/update-telemetry';
import { invoke } from '../bridge/invoke';
import { ErrorBoundary } from '../shell/layout/ErrorBoundary';
import { LoadingState } from '../shell/kit/LoadingState';
import { TooltipProvider } from '../shell/kit/Tooltip';
import { navigateTo } from '../shell/navigation/navigation-store';
import { followNavigation } from '../shell/navigation/navigation-trail';
import { showErrorToast, showSuccessToast } from '../shell/notices/toast-store';
import { ToastViewport } from '../shell/notices/ToastViewport';
import { pageControl } from '../shell/page';
import { UPDATE_CYCLE_INTERVAL_MS } from '../update/update-cycle';
import { BootErrorScreen } from './BootErrorScreen';
import { createBootDeps } from './boot-deps';
import { BOOT_ERROR_TEXT, repairFloor, runBoot, type BootDeps, type BootPhase, type BootUi } from './boot-run';
import { ChannelDriftScreen } from './ChannelDriftScreen';
import type { App } from './app';
import type { Application } from './application';
import type { UpdateCycle } from './neighbours';
import type { RecoveryMode } from '../recovery/recovery-mode';
import { skipsSafetyBackup } from '../recovery/recovery-policy';
import { watchFocus } from '../shell/focus-home';
import {
  RESTORE_ERROR_KEY,
  RESTORE_SUCCESS_KEY,
  RESTORE_WAS_UPDATE_RECOVERY_KEY,
  storeRestoreKey,
  takeRestoreKey,
} from '../backup/restore-keys';

export const DAMAGED_EXPORT_NAME = 'kestrow.db.damaged';
const START_FRESH_FAILED = "Couldn't start fresh right now. Your data is unchanged — you can try again.";
const RESTORE_NOTICE_MS = 20000;

interface Recovery {
  mode: RecoveryMode;
  technicalDetails: string | null;
}

function needsConsent(agreedAt: unknown): boolean {
  return agreedAt === null || agreedAt === undefined || agreedAt === '';
}

/** Shows the restore's outcome that the page before the reload left in session storage. */
function showRestoreNotices(onRecoveryScreen: boolean, setActionError: (text: string) => void): void {
  const failure = takeRestoreKey(RESTORE_ERROR_KEY);
  if (failure !== null) {
    if (onRecoveryScreen) setActionError(failure);
    else showErrorToast(failure, { label: 'Restore again', onClick: () => navigateTo('settings') }, RESTORE_NOTICE_MS);
    return;
  }
  if (takeRestoreKey(RESTORE_SUCCESS_KEY) !== null) {
    showSuccessToast('Your data was restored from the backup.');
    if (takeRestoreKey(RESTORE_WAS_UPDATE_RECOVERY_KEY) !== null) {
      recordUpdateEvent('update_post_install_restored_from_checkpoint');
    }
  }
}

/**
 * The running application's code, asked for once `wanted`; null until it is there. A load that
 * fails ends the start with its error screen.
 */
function useApplication(app: App, wanted: boolean, failed: (message: string) => void): Application | null {
  const [loaded, setLoaded] = useState<Application | null>(null);
  useEffect(() => {
    if (!wanted) return;
    let mounted = true;
    app.loadApplication().then(
      (application) => {
        if (mounted) setLoaded(() => application);
      },
      (error: unknown) => {
        console.error('The application did not load:', error);
        if (mounted) failed(BOOT_ERROR_TEXT);
      },
    );
    return () => {
      mounted = false;
    };
  }, [app, wanted, failed]);
  return loaded;
}

/** Runs the update check at once and then every six hours, while the boot is mounted. */
function useUpdateCycle(ready: boolean, cycle: UpdateCycle | null): void {
  useEffect(() => {
    if (!ready || !cycle) return;
    const adapter = cycle.createUpdateFailureAdapter();
    const check = () => {
      cycle
        .runUpdateCheck()
        .then((result) => cycle.handleUpdateResult(result, adapter))
        .catch((error: unknown) => console.warn('update check failed:', error));
    };
    check();
    const timer = setInterval(check, UPDATE_CYCLE_INTERVAL_MS);
    return () => clearInterval(timer);
  }, [ready, cycle]);
}

export function BootSequence({ app, deps }: { app: App; deps?: BootDeps }) {
  const [ready, setReady] = useState(false);
  const [migrated, setMigrated] = useState(false);
  const [bootError, setBootError] = useState<string | null>(null);
  const [drift, setDrift] = useState<{ backendValue: string; frontendValue: string } | null>(null);
  const [recovery, setRecovery] = useState<Recovery | null>(null);
  const [actionError, setActionError] = useState<string | null>(null);
  const [exporting, setExporting] = useState(false);
  const exportBusy = useRef(false);
  const [phase, setPhase] = useState<BootPhase>('checking');
  const [downloadPageUrl, setDownloadPageUrl] = useState<string | undefined>(undefined);
  const [outboxHydration, setOutboxHydration] = useState<Promise<void> | null>(null);
  const preferences = useStore(preferencesStore, (s) => s.preferences);

  // From the first screen on, so that no move goes unrecorded.
  useEffect(() => followNavigation(app.frame), [app.frame]);
  useEffect(() => watchFocus(), []);

  const bootDeps = useRef<BootDeps | null>(null);
  bootDeps.current ??= deps ?? createBootDeps(app.neighbours);
  const ui = useRef<BootUi>({
    drift: (backendValue, frontendValue) => setDrift({ backendValue, frontendValue }),
    phase: setPhase,
    downloadPageUrl: setDownloadPageUrl,
    recovery: (mode, technicalDetails) => setRecovery({ mode, technicalDetails }),
    bootError: setBootError,
    migrated: () => setMigrated(true),
    ready: () => setReady(true),
  });

  const started = useRef(false);
  useEffect(() => {
    if (started.current) return;
    started.current = true;
    const current = bootDeps.current;
    if (current) void runBoot(current, ui.current);
  }, []);

  useUpdateCycle(ready, app.neighbours.updateCycle);
  // From the migrations on the start mostly waits, on the host or the pause after them: the
  // application's code loads then, not in front of the steps before, which wait on the page.
  const Application = useApplication(app, migrated || ready, setBootError);

  const consentNeeded = preferences !== null && needsConsent(preferences.analytics_agreed_at);
  // Held while the consent gate is up: a toast there times out while the user reads the gate.
  const layoutUp = ready && !consentNeeded && Application !== null;
  const shown = ready && (consentNeeded || Application !== null);
  const noticesShown = useRef(false);
  useEffect(() => {
    if (noticesShown.current || (!recovery && !layoutUp)) return;
    noticesShown.current = true;
    showRestoreNotices(recovery !== null && !ready, setActionError);
  }, [recovery, ready, layoutUp]);

  useEffect(() => {
    if (!recovery || outboxHydration) return;
    const desktop = bootDeps.current?.isDesktop ?? false;
    // An unreadable outbox only leaves earlier reports out of view; a new report still sends.
    setOutboxHydration(desktop ? hydrateOutbox().catch(() => {}) : Promise.resolve());
  }, [recovery, outboxHydration]);

  const neighbours = app.neighbours;

  if (drift) return <ChannelDriftScreen backendValue={drift.backendValue} frontendValue={drift.frontendValue} />;
  if (phase === 'checking' || phase === 'repairing') return <neighbours.UpdateProgressScreen />;
  if (phase === 'blocked') {
    return (
      <neighbours.UpdateRequiredScreen
        websiteUrl={downloadPageUrl}
        onRetry={() => {
          const current = bootDeps.current;
          if (current) void repairFloor(current, ui.current);
        }}
      />
    );
  }
  if (bootError !== null) return <BootErrorScreen message={bootError} />;
  if (recovery) {
    const mode = recovery.mode;
    const onRestore = async (sourcePath: string, confirmationToken: string) => {
      setActionError(null);
      const result = await neighbours.runRestore(sourcePath, {
        platform: getBackupPlatform(),
        knownMigrations: MIGRATIONS.map((migration) => migration.name),
        skipSafetyBackup: skipsSafetyBackup(mode),
        confirmationToken,
        closeLiveDb: closeDatabaseIfOpen,
      });
      if (result.success) {
        storeRestoreKey(RESTORE_SUCCESS_KEY, '1');
        if (mode.kind === 'migration-failure' && mode.cause === 'update-failure') {
          storeRestoreKey(RESTORE_WAS_UPDATE_RECOVERY_KEY, '1');
        }
        pageControl.reload();
        return;
      }
      const kind = toBackupError(result.error).kind || 'unknown';
      if (result.dbClosed) {
        const text = neighbours.restoreErrorMessage({ kind }, { rollbackFailed: result.rollbackFailed === true });
        storeRestoreKey(RESTORE_ERROR_KEY, text);
        pageControl.reload();
        return;
      }
      setActionError(neighbours.restoreErrorMessage({ kind }));
    };
    const onStartFresh = async (confirmationToken: string) => {
      setActionError(null);
      const result = await neighbours.runStartFresh(confirmationToken, { platform: getBackupPlatform(), closeLiveDb: closeDatabaseIfOpen });
      if (result.success) {
        pageControl.reload();
        return;
      }
      console.warn('start-fresh failed:', result.error);
      setActionError(START_FRESH_FAILED);
    };
    // Busy from the press: the save dialog counts as part of the export, so a second press cannot
    // stack another. A cancelled dialog answers null, which leaves the earlier outcome shown.
    const onExportDamaged = async (): Promise<boolean | null> => {
      if (exportBusy.current) return null;
      exportBusy.current = true;
      setActionError(null);
      setExporting(true);
      try {
        const path = await invoke('authorize_export_destination', {
          defaultName: DAMAGED_EXPORT_NAME,
          filters: [],
        });
        if (!path) return null;
        const result = await getBackupPlatform().exportDamagedFile(path);
        if (!result.success) setActionError(neighbours.damagedExportMessage(result.error));
        return result.success;
      } catch (error) {
        console.warn('export-damaged failed:', error);
        setActionError(neighbours.damagedExportMessage(error));
        return false;
      } finally {
        exportBusy.current = false;
        setExporting(false);
      }
    };
    const onContinue = async () => {
      try {
        await getBackupPlatform().deleteMarker();
      } catch (error) {
        console.warn('continue (marker delete) failed:', error);
      }
      pageControl.reload();
    };
    return (
      <Suspense fallback={null}>
        <neighbours.RecoveryScreen
          mode={mode}
          technicalDetails={recovery.technicalDetails}
          actionError={actionError}
          exportingDamaged={exporting}
          outboxHydration={outboxHydration ?? Promise.resolve()}
          onRestore={onRestore}
          onStartFresh={onStartFresh}
          onExportDamaged={onExportDamaged}
          onContinue={onContinue}
        />
      </Suspense>
    );
  }
  return (
    <TooltipProvider>
      <ErrorBoundary level="app" captureError={app.frame.captureError}>
        {/* One element throughout, so the indicator lives on to announce "Ready". */}
        <div role={shown ? undefined : 'main'} className={shown ? 'app-frame-host' : 'boot-loading'} data-slot="boot-frame">
          <LoadingState isLoading={!shown} completedLabel="Ready">
            {shown &&
              (consentNeeded ? (
                <>
                  <BetaConsentGate />
                  {/* An update's failure may be told before the application, and its toasts, are up. */}
                  <ToastViewport />
                </>
              ) : (
                Application && <Application frame={app.frame} />
              ))}
          </LoadingState>
        </div>
      </ErrorBoundary>
    </TooltipProvider>
  );
}
