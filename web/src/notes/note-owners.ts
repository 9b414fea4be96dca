import { loadProjectStatus, updateProjectStatus } from '../domain/projects';
import { updateTaskDescription } from '../domain/task-editing';
import { getTask } from '../domain/task-reads';
import type { NoteOwner } from './note-owner';

/*
 * The undo entries these saves return are not pushed: edits of a note are undone inside its
 * editor, not through the undo store.
 */

export function taskDescriptionOwner(taskId: string): NoteOwner {
  return {
    async load() {
      const task = await getTask(taskId);
      return { value: task?.description ?? null, version: task?.description_updated_at ?? null };
    },
    async save(value, version) {
      const { rowsAffected, newUpdatedAt } = await updateTaskDescription(taskId, value, version);
      return { rowsAffected, newVersion: newUpdatedAt };
    },
  };
}

export function projectNarrativeOwner(projectId: string): NoteOwner {
  return {
    load: () => loadProjectStatus(projectId),
    async save(value, version) {
      const { rowsAffected, newUpdatedAt } = await updateProjectStatus(projectId, value, version);
      return { rowsAffected, newVersion: newUpdatedAt };
    },
  };
}
