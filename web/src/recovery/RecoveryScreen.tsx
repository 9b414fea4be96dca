import { useEffect, useRef, useState } from 'react';
import { formatBackupCreatedAt } from '../backup/backup-time';
import { confirmWithNativeDialog } from '../backup/confirm-dialog';
import { emitBackupEvent } from '../backup/events';
import { getBackupPlatform, type BackupInfo } from '../backup/platform';
import { RecoveryBugButton } from '../diagnostics/composer/RecoveryBugButton';
import type { RecoveryScreenProps } from './recovery-mode';
import { Button } from '../shell/kit/Button';
import { SpinnerIcon } from '../shell/kit/icons';
import { announce } from '../shell/notices/announce';
import {
  buildRecoveryReportContext,
  orderRecoveryBackups,
  RECOVERY_PAGE_SIZE,
  recoveryExplanation,
  RESTORE_DIALOG_FAILED,
  restoreBody,
  START_FRESH_BODY,
  START_FRESH_DIALOG_FAILED,
} from './recovery-policy';
import { useDelayedBusy } from './use-delayed-busy';
import './recovery.css';

const DAMAGED_EXPORTED = 'Damaged file exported. Keep it somewhere safe.';

function useBackupList(): { backups: BackupInfo[]; loading: boolean } {
  const [state, setState] = useState<{ backups: BackupInfo[]; loading: boolean }>({ backups: [], loading: true });
  useEffect(() => {
    let live = true;
    getBackupPlatform()
      .listBackups()
      .catch(() => [])
      .then((backups) => live && setState({ backups, loading: false }));
    return () => {
      live = false;
    };
  }, []);
  return state;
}

export function RecoveryScreen({
  mode,
  technicalDetails,
  actionError,
  exportingDamaged,
  onRestore,
  onStartFresh,
  onExportDamaged,
  onContinue,
  outboxHydration,
}: RecoveryScreenProps) {
  const { backups, loading } = useBackupList();
  const [shownRows, setShownRows] = useState(RECOVERY_PAGE_SIZE);
  const [ownError, setOwnError] = useState<string | null>(null);
  const [pendingPath, setPendingPath] = useState<string | null>(null);
  const [restoreWaiting, setRestoreWaiting] = useState(false);
  const [startFreshBusy, setStartFreshBusy] = useState(false);
  const [startFreshWaiting, setStartFreshWaiting] = useState(false);
  const [detailsShown, setDetailsShown] = useState(false);
  const [exported, setExported] = useState(false);
  const exportIndicator = useDelayedBusy(exportingDamaged);
  const shownEvent = useRef(false);

  useEffect(() => {
    if (shownEvent.current) return;
    shownEvent.current = true;
    emitBackupEvent({ kind: 'recovery.screen_shown', mode: mode.kind });
  }, [mode.kind]);

  useEffect(() => {
    if (exportingDamaged) announce('Exporting damaged file…', 'polite');
  }, [exportingDamaged]);

  const chosen = (action: string) => emitBackupEvent({ kind: 'recovery.action_chosen', action });
  const ordered = orderRecoveryBackups(backups, mode);
  const visible = ordered.slice(0, shownRows);
  const hidden = ordered.length - visible.length;
  const lastAttempt = ownError ?? actionError;

  async function restoreRow(backup: BackupInfo, label: string) {
    setPendingPath(backup.path);
    setOwnError(null);
    const answer = await confirmWithNativeDialog({
      action: 'restore_backup',
      title: 'Restore this backup?',
      body: restoreBody(label),
      affirmativeLabel: 'Restore',
      onPendingChange: setRestoreWaiting,
    });
    try {
      if (answer.outcome === 'accept') {
        chosen('restore');
        await onRestore(backup.path, answer.token);
      } else if (answer.outcome === 'failed') {
        setOwnError(RESTORE_DIALOG_FAILED);
      }
    } finally {
      setPendingPath(null);
    }
  }

  async function startFresh() {
    setStartFreshBusy(true);
    setOwnError(null);
    const answer = await confirmWithNativeDialog({
      action: 'start_fresh',
      title: 'Start fresh?',
      body: START_FRESH_BODY,
      affirmativeLabel: 'Start fresh',
      onPendingChange: setStartFreshWaiting,
    });
    try {
      if (answer.outcome === 'accept') {
        chosen('start_fresh');
        await onStartFresh(answer.token);
      } else if (answer.outcome === 'failed') {
        setOwnError(START_FRESH_DIALOG_FAILED);
      }
    } finally {
      setStartFreshBusy(false);
    }
  }

  return (
    <main role="alert" aria-live="assertive" className="boot-page recovery-screen" data-slot="recovery-screen">
      <div className="boot-column">
        <h1 className="visually-hidden">Data recovery</h1>
        <h2 className="boot-heading">Something unexpected happened with your data</h2>
        <p className="body">{recoveryExplanation(mode, backups.length > 0)}</p>
        {lastAttempt && (
          <p className="body error-message" role="status">
            Your last attempt: {lastAttempt}
          </p>
        )}
        {loading ? (
          <p className="body">Checking backups…</p>
        ) : (
          <>
            {mode.kind !== 'backup-failure' && visible.length > 0 && (
              <section className="recovery-backups" aria-labelledby="recovery-backups-heading">
                <h3 id="recovery-backups-heading" className="recovery-subheading">
                  Restore from backup
                </h3>
                <ul aria-label="Restore from backup" className="recovery-list">
                  {visible.map((backup) => {
                    const label = formatBackupCreatedAt(backup.createdAt);
                    return (
                      <li key={backup.path}>
                        <Button
                          variant="outline"
                          className="recovery-row"
                          aria-label={label}
                          disabled={pendingPath !== null}
                          onClick={() => void restoreRow(backup, label)}
                        >
                          <span>{label}</span>
                          <span className="recovery-badge" aria-hidden="true">
                            {backup.type}
                          </span>
                          {pendingPath === backup.path && restoreWaiting && <SpinnerIcon className="recovery-spinner" aria-hidden="true" />}
                        </Button>
                      </li>
                    );
                  })}
                </ul>
                {hidden > 0 && (
                  <Button variant="ghost" onClick={() => setShownRows((n) => n + RECOVERY_PAGE_SIZE)}>
                    {`Show ${hidden} more`}
                  </Button>
                )}
              </section>
            )}
            <div className="boot-actions">
              {mode.kind === 'migration-failure' && mode.cause === 'update-failure' && (
                <Button
                  onClick={() => {
                    chosen('continue');
                    void onContinue();
                  }}
                >
                  Continue with current data
                </Button>
              )}
              {mode.kind === 'backup-failure' && (
                <Button
                  onClick={() => {
                    chosen('try_again');
                    void onContinue();
                  }}
                >
                  Try again
                </Button>
              )}
              {mode.kind === 'corruption' && (
                <>
                  <Button
                    variant="outline"
                    disabled={exportingDamaged}
                    onClick={() => {
                      chosen('export_damaged');
                      void onExportDamaged().then((done) => {
                        if (done === null) return;
                        setExported(done);
                        if (done) announce(DAMAGED_EXPORTED);
                      });
                    }}
                  >
                    {exportIndicator && <SpinnerIcon className="recovery-spinner" aria-hidden="true" />}
                    {exportingDamaged ? 'Exporting…' : 'Export damaged file'}
                  </Button>
                  {exported && <p className="body recovery-exported">{DAMAGED_EXPORTED}</p>}
                  <Button variant="outline" disabled={startFreshBusy} onClick={() => void startFresh()}>
                    {startFreshWaiting && <SpinnerIcon className="recovery-spinner" aria-hidden="true" />}
                    Start fresh
                  </Button>
                </>
              )}
            </div>
          </>
        )}
        {technicalDetails && (
          <div className="boot-details-toggle">
            <Button variant="ghost" size="sm" aria-expanded={detailsShown} onClick={() => setDetailsShown((s) => !s)}>
              {detailsShown ? 'Hide technical details' : 'Show technical details'}
            </Button>
            {detailsShown && <pre className="boot-details">{technicalDetails}</pre>}
          </div>
        )}
        <div className="recovery-bug-button">
          <RecoveryBugButton
            mode={mode}
            technicalDetails={technicalDetails ?? ''}
            outboxHydration={outboxHydration}
            buildContext={(_, details) => buildRecoveryReportContext(mode, details || null)}
          />
        </div>
      </div>
    </main>
  );
}
