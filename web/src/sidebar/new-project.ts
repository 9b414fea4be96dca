import { createProject } from '../domain/projects';
import { undoStore } from '../domain/undo-store';
import { hostErrorMessage } from '../bridge/host-error';
import { navigateTo } from '../shell/navigation/navigation-store';
import { showErrorToast } from '../shell/notices/toast-store';

const creating = new Set<'project' | 'routine'>();

/** Creates "New project" (or "New routine"), makes it undoable and opens it for naming. */
export async function createFromSidebar(kind: 'project' | 'routine', reload: () => Promise<void>): Promise<void> {
  // A second press while the first is still on its way would make a second project.
  if (creating.has(kind)) return;
  creating.add(kind);
  try {
    const { data, undoEntry } = await createProject(
      kind === 'routine' ? { name: 'New routine', project_type: 'routine' } : { name: 'New project' },
    );
    undoStore.push(undoEntry);
    await reload();
    navigateTo('project', data.id, { isNew: true });
  } catch (error) {
    showErrorToast(hostErrorMessage(error));
  } finally {
    creating.delete(kind);
  }
}
