/** Tells the user what the undo store did: the Undo toast of a removal, the outcome of each undo and redo. */
import { undoStore, type UndoNotice } from '../domain/undo-store';
import { announce } from '../shell/notices/announce';
import { showErrorToast, showInfoToast, showUndoToast } from '../shell/notices/toast-store';

export const UNDO_FAILED_TOAST = 'That change could not be undone. The item may no longer exist.';
export const REDO_FAILED_TOAST = 'That action could not be redone.';
const UNDO_FAILED_TOAST_MS = 10000;

function tell(notice: UndoNotice): void {
  switch (notice.kind) {
    case 'offered':
      showUndoToast(notice.entry.label, () => {
        void undoStore.undo(notice.entry.id);
      });
      return;
    case 'undone':
      if (notice.cascadeNotice !== undefined) showInfoToast(notice.cascadeNotice);
      else announce(`Undone: ${notice.entry.label}`, 'polite');
      return;
    case 'undo-failed':
      showErrorToast(UNDO_FAILED_TOAST, undefined, UNDO_FAILED_TOAST_MS);
      return;
    case 'redone':
      announce(`Redone: ${notice.entry.label}`, 'polite');
      return;
    case 'redo-failed':
      showErrorToast(REDO_FAILED_TOAST);
      return;
  }
}

/** Returns the function that stops the telling. */
export function tellUndoNotices(): () => void {
  return undoStore.subscribe(tell);
}
