/** Binds the unsaved-changes dialog of the primary region or of the detail panel to its held navigation. */
import { useNavigationStore } from '../../shell/navigation/navigation-store';

export function useUnsavedChangesPrompt(isPrimary: boolean): { open: boolean; onStay: () => void; onDiscardAndLeave: () => void } {
  // The window-close intent belongs to the shell's close guard, never to the primary region's prompt.
  const open = useNavigationStore((state) =>
    isPrimary ? state.unsavedChangesIntent !== null && state.unsavedChangesIntent.kind !== 'close' : state.secondaryUnsavedChangesIntent !== null,
  );
  const resolve = (decision: 'proceed' | 'cancel') => {
    const store = useNavigationStore.getState();
    if (isPrimary) store.resolveUnsavedChangesIntent(decision);
    else store.resolveSecondaryUnsavedChangesIntent(decision);
  };
  return { open, onStay: () => resolve('cancel'), onDiscardAndLeave: () => resolve('proceed') };
}
