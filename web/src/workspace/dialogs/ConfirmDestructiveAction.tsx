import { useState, type ReactNode } from 'react';
import {
  AlertDialog,
  AlertDialogAction,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
} from '../../shell/kit/AlertDialog';
import { SpinnerIcon } from '../../shell/kit/icons';
import './dialogs.css';

export const REMOVE_FAILED_MESSAGE = "Couldn't remove this. Try again, or close to leave it as is.";

export interface ConfirmDestructiveActionProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  title: ReactNode;
  description: ReactNode;
  confirmLabel?: string;
  cancelLabel?: string;
  /** Closes the dialog itself on success, by changing `open`. */
  onConfirm: () => Promise<void> | void;
  errorMessage?: string;
}

export function ConfirmDestructiveAction({
  open,
  onOpenChange,
  title,
  description,
  confirmLabel = 'Remove',
  cancelLabel = 'Keep it',
  onConfirm,
  errorMessage,
}: ConfirmDestructiveActionProps) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const confirm = async () => {
    if (busy) return;
    setBusy(true);
    setError(null);
    try {
      await onConfirm();
    } catch (failure) {
      console.error('[ConfirmDestructiveAction] confirm handler threw:', failure);
      setError(errorMessage ?? REMOVE_FAILED_MESSAGE);
    } finally {
      setBusy(false);
    }
  };

  const change = (next: boolean) => {
    if (!next) {
      setError(null);
      setBusy(false);
    }
    onOpenChange(next);
  };

  return (
    <AlertDialog open={open} onOpenChange={change}>
      <AlertDialogContent>
        <AlertDialogHeader>
          <AlertDialogTitle>{title}</AlertDialogTitle>
          <AlertDialogDescription>{description}</AlertDialogDescription>
        </AlertDialogHeader>
        {error && (
          <p role="alert" className="confirm-destructive-error">
            {error}
          </p>
        )}
        <AlertDialogFooter>
          <AlertDialogCancel disabled={busy}>{cancelLabel}</AlertDialogCancel>
          <AlertDialogAction
            data-variant="destructive"
            className="confirm-destructive-action"
            disabled={busy}
            aria-busy={busy || undefined}
            onClick={(event) => {
              // The owner closes the dialog once the removal has worked.
              event.preventDefault();
              void confirm();
            }}
          >
            {busy && <SpinnerIcon className="confirm-destructive-spinner" />}
            {confirmLabel}
          </AlertDialogAction>
        </AlertDialogFooter>
      </AlertDialogContent>
    </AlertDialog>
  );
}
