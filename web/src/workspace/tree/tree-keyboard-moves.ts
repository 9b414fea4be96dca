import { moveTaskToParent } from '../../domain/task-tree';
import { truncateUndoLabel, undoStore } from '../../domain/undo-store';
import { announce } from '../../shell/notices/announce';
import { showErrorToast } from '../../shell/notices/toast-store';
import type { IndentMove } from './tree-model';
import { CIRCULAR_MOVE_MESSAGE } from './use-tree-drag';

/** Keys typed in a text field are the field's own. */
export function isTextField(element: Element): boolean {
  return element instanceof HTMLInputElement || element instanceof HTMLTextAreaElement || (element as HTMLElement).isContentEditable;
}

/** Runs an indent or outdent from the keyboard and tells it; false when the move was refused. */
export async function runMove(move: IndentMove, title: string): Promise<boolean> {
  try {
    const { undoEntry } = await moveTaskToParent(move.taskId, move.kind === 'under' ? move.parentId : null);
    if (undoEntry) undoStore.push(undoEntry);
  } catch {
    showErrorToast(CIRCULAR_MOVE_MESSAGE);
    return false;
  }
  // Titles are cut as in toasts: a screen reader would otherwise read a long one whole.
  const spoken = truncateUndoLabel(title);
  announce(move.kind === 'under' ? `${spoken} moved under ${truncateUndoLabel(move.parentTitle)}` : `${spoken} moved to top level`);
  return true;
}
