import { useState } from 'react';
import { APP_VERSION } from '../services/build-facts';
import { Button } from '../shell/kit/Button';
import type { UpdateCycle } from '../update/update-cycle-parts';
import { useUpdateStore, type UpdateState } from '../update/update-store';
import { runManualUpdateCheck } from './update-check';

export const UPDATE_READY_TEXT = "An update is ready — it'll install next time you restart Kestrow.";
export const LATEST_TEXT = "You're on the latest version.";

/** The store holds every check's outcome, the start-up's and the timer's as well as this row's. */
export function versionStatusText(state: Pick<UpdateState, 'status' | 'hasResolvedOnce'>, hasUpdater: boolean): string {
  // Without an updater no check ever runs, so there is nothing to tell.
  if (!hasUpdater) return '';
  if (state.status === 'pending-apply') return UPDATE_READY_TEXT;
  // A later check does not unsay what an earlier one found; the button tells that one runs.
  if (state.hasResolvedOnce) return LATEST_TEXT;
  return 'Checking...';
}

export function VersionRow({ updateCycle }: { updateCycle: UpdateCycle | null }) {
  const status = useUpdateStore((s) => s.status);
  const hasResolvedOnce = useUpdateStore((s) => s.hasResolvedOnce);
  const [running, setRunning] = useState(false);
  const busy = running || status === 'checking';
  const check = async () => {
    setRunning(true);
    await runManualUpdateCheck(updateCycle);
    setRunning(false);
  };
  return (
    <div className="settings-version" data-slot="version-row">
      <div className="settings-row-text">
        <span className="settings-row-label">Version</span>
        <span className="settings-row-description">Kestrow {APP_VERSION}</span>
      </div>
      <Button variant="outline" size="sm" disabled={busy} onClick={() => void check()}>
        {busy ? 'Checking...' : 'Check for updates'}
      </Button>
      <p className="settings-version-status" role="status" aria-live="polite">
        {versionStatusText({ status, hasResolvedOnce }, updateCycle !== null)}
      </p>
    </div>
  );
}
