import { useId, useLayoutEffect, useRef } from 'react';
import {
  AlertDialog,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
} from '../../shell/kit/AlertDialog';
import { focusWasLost } from '../../shell/focus-home';
import { Button } from '../../shell/kit/Button';
import { rememberFocus, restoreFocus, type FocusMemory } from './focus-memory';
import './dialogs.css';

export interface UnsavedChangesDialogProps {
  open: boolean;
  onStay: () => void;
  onDiscardAndLeave: () => void;
}

const STAY_FOCUS_DELAY_MS = 50;

export function UnsavedChangesDialog({ open, onStay, onDiscardAndLeave }: UnsavedChangesDialogProps) {
  const memory = useRef<FocusMemory | null>(null);
  const decided = useRef(false);
  const stayRef = useRef<HTMLButtonElement>(null);
  const describedBy = useId();

  // A layout effect runs before the dialog moves focus, so the editor's caret is still there to keep.
  useLayoutEffect(() => {
    if (!open) return;
    memory.current = rememberFocus();
    decided.current = false;
    stayed.current = false;
    const timer = setTimeout(() => {
      if (!decided.current) stayRef.current?.focus();
    }, STAY_FOCUS_DELAY_MS);
    return () => clearTimeout(timer);
  }, [open]);

  const stayed = useRef(false);
  const stay = () => {
    if (decided.current) return;
    decided.current = true;
    stayed.current = true;
    onStay();
  };
  const leave = () => {
    decided.current = true;
    onDiscardAndLeave();
  };

  return (
    <AlertDialog open={open} onOpenChange={(next) => !next && stay()}>
      <AlertDialogContent
        aria-label="Unsaved changes"
        aria-labelledby={undefined}
        aria-describedby={describedBy}
        onOpenAutoFocus={(event) => {
          event.preventDefault();
          stayRef.current?.focus();
        }}
        onCloseAutoFocus={(event) => {
          // The dialog holds focus while open, so the editor gets it back once the dialog is gone.
          event.preventDefault();
          if (stayed.current && memory.current && focusWasLost()) restoreFocus(memory.current);
        }}
        onEscapeKeyDown={(event) => {
          event.preventDefault();
          stay();
        }}
        onOverlayPointerDown={stay}
      >
        <AlertDialogHeader id={describedBy}>
          <AlertDialogTitle>This text isn't saved</AlertDialogTitle>
          <AlertDialogDescription>
            Kestrow couldn't save what's here. If you leave now, this text is gone — it isn't kept anywhere else. Stay to copy it
            first.
          </AlertDialogDescription>
        </AlertDialogHeader>
        <AlertDialogFooter>
          <Button ref={stayRef} size="sm" className="unsaved-changes-stay" onClick={stay}>
            Stay here
          </Button>
          <Button variant="ghost" size="sm" className="unsaved-changes-leave" onClick={leave}>
            Discard and leave
          </Button>
        </AlertDialogFooter>
      </AlertDialogContent>
    </AlertDialog>
  );
}
