import { useEffect, useRef, useState } from 'react';
import { confirmWithNativeDialog } from '../backup/confirm-dialog';
import { isBackupSupported } from '../backup/platform';
import { Button } from '../shell/kit/Button';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '../shell/kit/Dialog';
import { CheckIcon, SpinnerIcon } from '../shell/kit/icons';
import { announce } from '../shell/notices/announce';
import type { DeleteAllChoice, DeleteAllDataDialogProps } from '../settings/data-parts';

export type { DeleteAllChoice, DeleteAllDataDialogProps } from '../settings/data-parts';

export const DELETE_ALL_TEXTS = {
  title: 'Delete all data?',
  resultTitle: 'All done.',
  description: 'This will erase all your tasks, projects, and settings. Choose what happens to your backups before you continue.',
  note: "Either way, any backup you've exported outside the app (for example, to a folder you chose yourself) is untouched.",
  resultKept: 'All done. Your data is gone, but your backups are still there. Restore from backup to get it back.',
  resultGone: "All done. Your data and your backups are both gone — this can't be undone.",
  failed: "Couldn't delete your data. Try again, or close to leave everything as is.",
  failedAfterPurge:
    "Couldn't finish deleting your data, and your backups are already gone. Try again, or close — either way, the backups won't come back.",
  dialogFailed: "Couldn't open the confirmation dialog. Nothing has been deleted — try again, or close to leave everything as is.",
} as const;

// Keeping the backups needs the user's yes but no token: a purge token issued for it would outlive
// the flow and let the purge command run later without a dialog.
const NATIVE_DIALOG: Readonly<Record<DeleteAllChoice, { action: string; title: string; body: string; affirmativeLabel: string }>> = {
  keep: {
    action: 'delete_all_data',
    title: 'Delete all your data?',
    body: "This permanently deletes every task, project, and setting. Your backups are kept, so you'll be able to restore from one later.",
    affirmativeLabel: 'Delete everything',
  },
  purge: {
    action: 'purge_all_backups',
    title: 'Delete everything, including your backups?',
    body: 'This permanently deletes every task, project, and setting, plus all of your backups. Nothing will be left to restore from.',
    affirmativeLabel: 'Delete everything, including backups',
  },
};

function resultText(choice: DeleteAllChoice): string {
  return choice === 'keep' && isBackupSupported() ? DELETE_ALL_TEXTS.resultKept : DELETE_ALL_TEXTS.resultGone;
}

export function DeleteAllDataDialog({ open, onOpenChange, onConfirm }: DeleteAllDataDialogProps) {
  const [phase, setPhase] = useState<'choosing' | 'result'>('choosing');
  const [choice, setChoice] = useState<DeleteAllChoice | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [waiting, setWaiting] = useState(false);
  const closeButton = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    if (phase !== 'result' || !choice) return;
    announce(resultText(choice), 'polite');
    closeButton.current?.focus();
  }, [phase, choice]);

  async function choose(next: DeleteAllChoice) {
    setChoice(next);
    setError(null);
    setBusy(true);
    try {
      const answer = await confirmWithNativeDialog({ ...NATIVE_DIALOG[next], onPendingChange: setWaiting });
      if (answer.outcome === 'failed') setError(DELETE_ALL_TEXTS.dialogFailed);
      if (answer.outcome !== 'accept') return;
      announce('Deleting…', 'polite');
      try {
        await onConfirm(next, answer.token);
        setPhase('result');
      } catch (thrown) {
        const purged = (thrown as { backupsAlreadyPurged?: unknown } | null)?.backupsAlreadyPurged === true;
        setError(purged ? DELETE_ALL_TEXTS.failedAfterPurge : DELETE_ALL_TEXTS.failed);
        console.error('[DeleteAllDataDialog] confirm handler threw:', thrown);
      }
    } finally {
      setBusy(false);
      setWaiting(false);
    }
  }

  function requestOpenChange(next: boolean) {
    if (next) return onOpenChange(true);
    if (busy || phase === 'result') return;
    setChoice(null);
    setError(null);
    onOpenChange(false);
  }

  const option = (value: DeleteAllChoice, label: string) => (
    <Button variant={value === 'purge' ? 'destructive' : 'outline'} aria-pressed={choice === value} disabled={busy} onClick={() => void choose(value)}>
      {label}
      {choice === value && (waiting ? <SpinnerIcon aria-hidden="true" /> : <CheckIcon aria-hidden="true" />)}
    </Button>
  );

  return (
    <Dialog open={open} onOpenChange={requestOpenChange}>
      <DialogContent showCloseButton={phase === 'choosing' && !busy}>
        {phase === 'result' && choice ? (
          <>
            <DialogHeader>
              <DialogTitle>{DELETE_ALL_TEXTS.resultTitle}</DialogTitle>
              <DialogDescription>{resultText(choice)}</DialogDescription>
            </DialogHeader>
            <DialogFooter>
              <Button ref={closeButton} onClick={() => window.location.reload()}>
                Close
              </Button>
            </DialogFooter>
          </>
        ) : (
          <>
            <DialogHeader>
              <DialogTitle>{DELETE_ALL_TEXTS.title}</DialogTitle>
              <DialogDescription>{DELETE_ALL_TEXTS.description}</DialogDescription>
            </DialogHeader>
            <p className="body">{DELETE_ALL_TEXTS.note}</p>
            <div role="group" aria-label="What should happen to your backups?" className="backups-actions">
              {option('keep', 'Keep my backups')}
              {option('purge', 'Delete my backups too')}
            </div>
            {error && (
              <p role="alert" className="body error-message">
                {error}
              </p>
            )}
            <DialogFooter>
              <Button variant="ghost" disabled={busy} onClick={() => requestOpenChange(false)}>
                Cancel
              </Button>
            </DialogFooter>
          </>
        )}
      </DialogContent>
    </Dialog>
  );
}
