import { useEffect, useRef } from 'react';
import {
  AlertDialog,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogTitle,
} from '../../shell/kit/AlertDialog';
import { Button } from '../../shell/kit/Button';
import { useNavigationStore } from '../../shell/navigation/navigation-store';

/**
 * Asks about a dirty saved view while a navigation waits. The window's close is asked by the
 * shell's own close guard, so this dialog leaves that intent alone and only one dialog shows.
 */
export function FilterUnsavedDialog({ onSave, onDiscard }: { onSave: () => Promise<boolean>; onDiscard: () => Promise<boolean> }) {
  const intent = useNavigationStore((s) => s.unsavedChangesIntent);
  const open = intent !== null && intent.kind !== 'close' && intent.kind !== 'close-panel';
  const leaveRef = useRef<HTMLButtonElement>(null);
  const resolve = (decision: 'proceed' | 'cancel') => useNavigationStore.getState().resolveUnsavedChangesIntent(decision);

  useEffect(() => {
    if (!open) return;
    const timer = setTimeout(() => leaveRef.current?.focus(), 50);
    return () => clearTimeout(timer);
  }, [open]);

  const settle = async (run: () => Promise<boolean>) => {
    if (await run()) resolve('proceed');
  };

  return (
    <AlertDialog open={open} onOpenChange={(next) => !next && resolve('cancel')}>
      <AlertDialogContent aria-label="Unsaved changes" onOverlayPointerDown={() => resolve('cancel')}>
        <AlertDialogTitle>Unsaved changes</AlertDialogTitle>
        <AlertDialogDescription>You have unsaved filter changes. What would you like to do?</AlertDialogDescription>
        <AlertDialogFooter>
          <Button variant="outline" onClick={() => resolve('cancel')}>
            Cancel
          </Button>
          <Button variant="outline" onClick={() => void settle(onSave)}>
            Save changes
          </Button>
          <Button ref={leaveRef} onClick={() => void settle(onDiscard)}>
            Discard and leave
          </Button>
        </AlertDialogFooter>
      </AlertDialogContent>
    </AlertDialog>
  );
}
