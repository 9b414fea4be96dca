import { useRef, useState } from 'react';
import { formatBackupCreatedAt } from '../backup/backup-time';
import { confirmWithNativeDialog } from '../backup/confirm-dialog';
import { basenameOf } from '../backup/names';
import { getBackupPlatform, type BackupInfo } from '../backup/platform';
import { toBackupError } from '../backup/policy';
import {
  canCancelRestoreAtStage,
  restoreConfirmationBody,
  restoreErrorMessage,
  runRestore,
  type RestoreStage,
} from '../backup/restore-flow';
import { RESTORE_ERROR_KEY, RESTORE_SUCCESS_KEY } from '../backup/restore-keys';
import { closeDatabaseIfOpen } from '../data';
import { MIGRATIONS } from '../data/migrations';
import { invoke } from '../bridge/invoke';
import { Button } from '../shell/kit/Button';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '../shell/kit/Dialog';
import { SpinnerIcon } from '../shell/kit/icons';
import { ProgressBar } from '../shell/kit/ProgressBar';
import { showErrorToast } from '../shell/notices/toast-store';

const CHOOSE_FILE_KEY = '__choose_file__';

export const STAGE_TEXTS: Readonly<Record<Exclude<RestoreStage, 0>, string>> = {
  1: 'Creating a safety backup…',
  2: 'Checking the backup…',
  3: 'Restoring your data…',
  4: 'Verifying…',
};

const DIALOG_FAILED = "Couldn't open the confirmation dialog. Nothing has been restored — try again, or pick a different backup.";

export interface RestoreDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  backups: readonly BackupInfo[];
  onComplete(): void;
}

function chooseDatabaseFile(): Promise<string | null> {
  return invoke<string | null>('plugin:dialog|open', {
    multiple: false,
    directory: false,
    filters: [{ name: 'SQLite database', extensions: ['db', 'sqlite', 'sqlite3'] }],
  });
}

export function RestoreDialog({ open, onOpenChange, backups, onComplete }: RestoreDialogProps) {
  const [stage, setStage] = useState<RestoreStage>(0);
  const [pendingKey, setPendingKey] = useState<string | null>(null);
  const [waiting, setWaiting] = useState(false);
  const cancelRequested = useRef(false);

  async function restore(sourcePath: string, token: string, allowExternal: boolean) {
    cancelRequested.current = false;
    setStage(1);
    const outcome = await runRestore(sourcePath, {
      platform: getBackupPlatform(),
      knownMigrations: MIGRATIONS.map((migration) => migration.name),
      allowExternal,
      confirmationToken: token,
      onStage: setStage,
      shouldCancel: () => cancelRequested.current,
      closeLiveDb: closeDatabaseIfOpen,
    });
    setStage(0);
    if (outcome.success) {
      sessionStorage.setItem(RESTORE_SUCCESS_KEY, '1');
      onOpenChange(false);
      onComplete();
      return;
    }
    if ('cancelled' in outcome) return;
    const message = restoreErrorMessage(toBackupError(outcome.error), { rollbackFailed: outcome.rollbackFailed === true });
    if (outcome.dbClosed) {
      // The live database is closed: only a fresh start can open it again; the message waits for it.
      sessionStorage.setItem(RESTORE_ERROR_KEY, message);
      window.location.reload();
      return;
    }
    showErrorToast(message);
  }

  async function confirmAndRestore(key: string, sourcePath: string, label: string, chosenFromDisk: boolean) {
    setPendingKey(key);
    try {
      const answer = await confirmWithNativeDialog({
        action: 'restore_backup',
        title: 'Restore this backup?',
        body: restoreConfirmationBody(label, chosenFromDisk),
        affirmativeLabel: 'Restore',
        onPendingChange: setWaiting,
      });
      if (answer.outcome === 'failed') showErrorToast(DIALOG_FAILED);
      if (answer.outcome !== 'accept') return;
      setPendingKey(null);
      await restore(sourcePath, answer.token, chosenFromDisk);
    } finally {
      setPendingKey(null);
      setWaiting(false);
    }
  }

  async function chooseFile() {
    let path: string | null;
    try {
      path = await chooseDatabaseFile();
    } catch {
      showErrorToast("Couldn't open the file picker.");
      return;
    }
    if (path) await confirmAndRestore(CHOOSE_FILE_KEY, path, basenameOf(path), true);
  }

  const running = stage !== 0;
  const busy = pendingKey !== null;
  const spinner = (key: string) => pendingKey === key && waiting && <SpinnerIcon className="backups-spinner" aria-hidden="true" />;

  return (
    <Dialog open={open} onOpenChange={(next) => !running && onOpenChange(next)}>
      <DialogContent showCloseButton={!running} onEscapeKeyDown={(event) => running && event.preventDefault()}>
        <DialogHeader>
          <DialogTitle>Restore from backup</DialogTitle>
          <DialogDescription>Choose a restore point. We'll make a safety backup first, so this is reversible.</DialogDescription>
        </DialogHeader>
        {running ? (
          <div className="backups-restore-progress">
            <ProgressBar value={null} label={STAGE_TEXTS[stage]} />
            <p className="body" role="status">
              {STAGE_TEXTS[stage]}
            </p>
            {canCancelRestoreAtStage(stage) && (
              <Button variant="outline" onClick={() => (cancelRequested.current = true)}>
                Cancel
              </Button>
            )}
          </div>
        ) : (
          <>
            {backups.length === 0 ? (
              <p className="body">No restore points are available yet.</p>
            ) : (
              <ul aria-label="Restore points" className="backups-restore-list">
                {backups.map((backup) => {
                  const label = formatBackupCreatedAt(backup.createdAt);
                  return (
                    <li key={backup.path}>
                      <Button
                        variant="outline"
                        className="backups-restore-row"
                        disabled={busy}
                        onClick={() => void confirmAndRestore(backup.path, backup.path, label, false)}
                      >
                        <span>{label}</span>
                        <span className="backups-badge">{backup.type}</span>
                        {spinner(backup.path)}
                      </Button>
                    </li>
                  );
                })}
              </ul>
            )}
            <DialogFooter>
              <Button variant="outline" disabled={busy} onClick={() => void chooseFile()}>
                Choose a file…
                {spinner(CHOOSE_FILE_KEY)}
              </Button>
              <Button variant="ghost" onClick={() => onOpenChange(false)}>
                Close
              </Button>
            </DialogFooter>
          </>
        )}
      </DialogContent>
    </Dialog>
  );
}
