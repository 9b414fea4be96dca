import { useCallback, useEffect, useState } from 'react';
import { getBackupPlatform, type BackupInfo } from '../backup/platform';
import { toBackupError } from '../backup/policy';
import { restoreErrorMessage } from '../backup/restore-flow';
import { runIntegrityCheck, runManagedBackup } from '../backup/runners';
import { getNow } from '../services/clock';
import { Button } from '../shell/kit/Button';
import { ProgressBar } from '../shell/kit/ProgressBar';
import { showErrorToast, showSuccessToast } from '../shell/notices/toast-store';
import { kindCounts, LARGE_DATABASE_BYTES, lastBackupLabel } from './last-backup';
import { RestoreDialog } from './RestoreDialog';
import './backups.css';

interface DatabaseInfo {
  path: string;
  sizeBytes: number;
}

function fileNameOf(path: string): string {
  return path.split(/[\\/]/).pop() ?? path;
}

/** The settings' section for manual backups, restores, the backups folder and the full check. */
export function BackupsSection() {
  const [backups, setBackups] = useState<BackupInfo[]>([]);
  const [database, setDatabase] = useState<DatabaseInfo | null>(null);
  const [creating, setCreating] = useState(false);
  const [restoreOpen, setRestoreOpen] = useState(false);

  const load = useCallback(async () => {
    const platform = getBackupPlatform();
    const [listed, info] = await Promise.all([
      platform.listBackups().catch(() => []),
      platform.getDatabaseInfo().catch(() => null),
    ]);
    setBackups(listed);
    setDatabase(info);
  }, []);

  useEffect(() => {
    void load();
  }, [load]);

  const create = useCallback(async () => {
    setCreating(true);
    const result = await runManagedBackup(getBackupPlatform(), 'manual');
    setCreating(false);
    if (result.success) {
      showSuccessToast('Backup created.');
      await load();
      return;
    }
    showErrorToast(restoreErrorMessage(toBackupError(result.error)), { label: 'Try again', onClick: () => void create() });
  }, [load]);

  async function checkIntegrity() {
    const report = await runIntegrityCheck(getBackupPlatform(), 'full');
    if (report.ok) showSuccessToast('Integrity check passed. Your data looks healthy.');
    else
      showErrorToast('The database needs attention. Restoring from a backup can help.', {
        label: 'Restore',
        onClick: () => setRestoreOpen(true),
      });
  }

  return (
    <section role="region" aria-label="Backup & recovery" className="settings-section backups-section">
      <h3 className="backups-heading">Backups</h3>
      <p className="body">{kindCounts(backups)}</p>
      <p className="body">Last backup: {lastBackupLabel(backups, getNow())}</p>
      {database && <p className="body">Database: {fileNameOf(database.path)}</p>}
      {database && database.sizeBytes > LARGE_DATABASE_BYTES && (
        <p className="body">This database is large — backups may take a little longer.</p>
      )}
      <p className="body backups-note">
        Local backups are stored unencrypted on this device or any cloud storage devices you use, like Dropbox or OneDrive.
      </p>
      {creating && <ProgressBar value={null} label="Creating backup…" />}
      <div className="backups-actions">
        <Button disabled={creating} onClick={() => void create()}>
          Create
        </Button>
        <Button variant="outline" onClick={() => setRestoreOpen(true)}>
          Restore
        </Button>
        <Button variant="outline" onClick={() => void getBackupPlatform().openBackupFolder()}>
          Open backup folder
        </Button>
        <Button variant="outline" onClick={() => void checkIntegrity()}>
          Run integrity check
        </Button>
      </div>
      <RestoreDialog open={restoreOpen} onOpenChange={setRestoreOpen} backups={backups} onComplete={() => window.location.reload()} />
    </section>
  );
}
