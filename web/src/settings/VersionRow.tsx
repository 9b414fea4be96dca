import { useState } from 'react';
import { APP_VERSION } from '../diagnostics/build-facts';
import { Button } from '../shell/kit/Button';
import { runManualUpdateCheck, type VersionStatus } from './update-check';

export const UPDATE_READY_TEXT = "An update is ready — it'll install next time you restart Kestrow.";
export const LATEST_TEXT = "You're on the latest version.";

function statusText(status: VersionStatus): string {
  switch (status) {
    case 'pending-apply':
      return UPDATE_READY_TEXT;
    case 'latest':
      return LATEST_TEXT;
    case 'checking':
      return 'Checking...';
    default:
      return '';
  }
}

export function VersionRow() {
  // No update store reaches this row yet, so it speaks only of the checks it ran itself.
  const [status, setStatus] = useState<VersionStatus>('idle');
  const [running, setRunning] = useState(false);
  const check = async () => {
    setRunning(true);
    setStatus('checking');
    setStatus(await runManualUpdateCheck());
    setRunning(false);
  };
  return (
    <div className="settings-version" data-slot="version-row">
      <div className="settings-row-text">
        <span className="settings-row-label">Version</span>
        <span className="settings-row-description">Kestrow {APP_VERSION}</span>
      </div>
      <Button variant="outline" size="sm" disabled={running} onClick={() => void check()}>
        {running ? 'Checking...' : 'Check for updates'}
      </Button>
      <p className="settings-version-status" role="status" aria-live="polite">
        {statusText(status)}
      </p>
    </div>
  );
}
