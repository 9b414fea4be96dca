import { UnsavedChangesDialog } from '../dialogs/UnsavedChangesDialog';
import { useUnsavedChangesPrompt } from '../dialogs/use-unsaved-changes-prompt';

/** The unsaved-changes question of the region a page is shown in: the primary region or the detail panel. */
export function RegionUnsavedChangesDialog({ isPrimaryNavigation }: { isPrimaryNavigation: boolean }) {
  const prompt = useUnsavedChangesPrompt(isPrimaryNavigation);
  return <UnsavedChangesDialog open={prompt.open} onStay={prompt.onStay} onDiscardAndLeave={prompt.onDiscardAndLeave} />;
}
