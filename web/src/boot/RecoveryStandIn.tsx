import { useEffect, useState } from 'react';
import { getBackupPlatform } from '../backup/platform';
import { Button } from '../shell/kit/Button';
import { TechnicalDetailsToggle } from '../diagnostics/composer/TechnicalDetailsToggle';
import type { RecoveryMode, RecoveryScreenProps } from './recovery-mode';

function explanation(mode: RecoveryMode, hasBackups: boolean): string {
  switch (mode.kind) {
    case 'backup-failure':
      return "We couldn't create a safety backup before updating, so the update is paused. Free up a little disk space, then try again — your data is safe and unchanged.";
    case 'corruption':
      return hasBackups
        ? 'Your database needs attention, but we have backups that can help.'
        : 'Your database needs attention.';
    case 'migration-failure':
      return mode.cause === 'update-failure'
        ? 'An update didn\'t finish. Your data is safe — you can restore from just before it ran, or continue with your current data.'
        : 'A database update didn\'t finish cleanly. Restoring from the pre-update backup is the safe path.';
  }
}

/**
 * The recovery screen as far as this build goes: what happened, the technical details, and the
 * actions that need no restore flow (export of the damaged file, continue, try again).
 */
export function RecoveryStandIn({ mode, technicalDetails, actionError, exportingDamaged, onExportDamaged, onContinue }: RecoveryScreenProps) {
  const [hasBackups, setHasBackups] = useState(false);

  useEffect(() => {
    let live = true;
    getBackupPlatform()
      .listBackups()
      .then((backups) => live && setHasBackups(backups.length > 0))
      .catch(() => {});
    return () => {
      live = false;
    };
  }, []);

  return (
    <main role="alert" aria-live="assertive" className="boot-page" data-slot="recovery-screen">
      <div className="boot-column">
        <h1 className="visually-hidden">Data recovery</h1>
        <h2 className="boot-heading">Something unexpected happened with your data</h2>
        <p className="body">{explanation(mode, hasBackups)}</p>
        {actionError && <p className="body error-message" role="status">Your last attempt: {actionError}</p>}
        {mode.kind === 'migration-failure' && mode.cause === 'update-failure' && (
          <div className="boot-actions">
            <Button onClick={() => void onContinue()}>Continue with current data</Button>
          </div>
        )}
        {mode.kind === 'backup-failure' && (
          <div className="boot-actions">
            <Button onClick={() => void onContinue()}>Try again</Button>
          </div>
        )}
        {mode.kind === 'corruption' && (
          <div className="boot-actions">
            <Button variant="outline" disabled={exportingDamaged} onClick={() => void onExportDamaged()}>
              {exportingDamaged ? 'Exporting…' : 'Export damaged file'}
            </Button>
          </div>
        )}
        {technicalDetails && <TechnicalDetailsToggle details={technicalDetails} />}
      </div>
    </main>
  );
}
