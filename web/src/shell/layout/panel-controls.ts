import { useNavigationStore } from '../navigation/navigation-store';
import { closePanelNow, openPanel, usePanelStore } from './panel-store';

/** Closes the panel unless it holds unsaved edits (then the user is asked first); force skips that. */
export function closePanel(force = false): boolean {
  if (!force && !useNavigationStore.getState().requestClosePanel()) return false;
  closePanelNow();
  return true;
}

/** Closes an open panel, or re-opens the last one; false when nothing changed. */
export function togglePanel(): boolean {
  const { isOpen, lastSecondaryView, lastSecondaryEntityId } = usePanelStore.getState();
  if (isOpen) return closePanel();
  if (!lastSecondaryView) return false;
  openPanel(lastSecondaryView, lastSecondaryEntityId);
  return true;
}
