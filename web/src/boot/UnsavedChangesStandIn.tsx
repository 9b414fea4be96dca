import {
  AlertDialog,
  AlertDialogAction,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
} from '../shell/kit/AlertDialog';

/** The unsaved-changes question with its own texts, without the editor's focus return. */
export function UnsavedChangesStandIn({
  open,
  onStay,
  onDiscardAndLeave,
}: {
  open: boolean;
  onStay: () => void;
  onDiscardAndLeave: () => void;
}) {
  return (
    <AlertDialog open={open} onOpenChange={(next) => !next && onStay()}>
      <AlertDialogContent aria-label="Unsaved changes">
        <AlertDialogHeader>
          <AlertDialogTitle>This text isn't saved</AlertDialogTitle>
          <AlertDialogDescription>
            Kestrow couldn't save what's here. If you leave now, this text is gone — it isn't kept anywhere else. Stay
            to copy it first.
          </AlertDialogDescription>
        </AlertDialogHeader>
        <AlertDialogFooter>
          <AlertDialogCancel onClick={onStay}>Stay here</AlertDialogCancel>
          <AlertDialogAction onClick={onDiscardAndLeave}>Discard and leave</AlertDialogAction>
        </AlertDialogFooter>
      </AlertDialogContent>
    </AlertDialog>
  );
}
