/** The task page's delete: what the confirmation says, and where the user lands afterwards. */
import { getSubtreeRows } from '../../domain/task-tree';
import { closePanel } from '../../shell/layout/panel-controls';
import { navigateBack } from '../../shell/navigation/navigation-store';

export const DELETE_FAILED_TEXT = "Couldn't delete this. Try again, or Keep it.";

export function deleteDescription(descendantCount: number): string {
  return descendantCount > 0 ? 'The task and its subtasks will be deleted. You can undo this.' : 'The task will be deleted. You can undo this.';
}

/** A count that cannot be read still warns about subtasks rather than none. */
export async function countDescendantsForDelete(taskId: string): Promise<number> {
  try {
    return (await getSubtreeRows(taskId)).length;
  } catch {
    return 1;
  }
}

/** The panel closes over a deleted task; only the primary page goes back, so the primary history never moves for the panel. */
export function leaveDeletedTask(isPrimaryNavigation: boolean): void {
  if (isPrimaryNavigation) navigateBack();
  else closePanel();
}
