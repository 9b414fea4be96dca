import { createProject } from '../domain/projects';
import { useUndoStore } from '../domain/undo-store';
import { hostErrorMessage } from '../shell/bridge/host-error';
import { navigateTo } from '../shell/navigation/navigation-store';
import { showErrorToast } from '../shell/notices/toast-store';

/** Creates "New project" (or "New routine"), makes it undoable and opens it for naming. */
export async function createFromSidebar(kind: 'project' | 'routine', reload: () => Promise<void>): Promise<void> {
  try {
    const { data, undoEntry } = await createProject(
      kind === 'routine' ? { name: 'New routine', project_type: 'routine' } : { name: 'New project' },
    );
    useUndoStore.getState().push(undoEntry);
    await reload();
    navigateTo('project', data.id, { isNew: true });
  } catch (error) {
    showErrorToast(hostErrorMessage(error));
  }
}
