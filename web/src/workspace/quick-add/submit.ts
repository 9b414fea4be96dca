/** Saving the queued quick-add entries: one task each, in order, every entry failing on its own. */
import { keyAfter } from '../../domain/order-keys';
import { getVisibleProjects, type Project } from '../../domain/projects';
import { applyTagToTask, createTag, getTags } from '../../domain/tags';
import { createTask } from '../../domain/task-creation';
import { getLastDailyPosition } from '../../domain/task-reads';
import { undoStore } from '../../domain/undo-store';
import { notifyDailyTaskCreated } from '../rows/landed-rows';
import { parseQuickAddText, withoutProjectToken } from './parse';

export interface QueuedEntry {
  text: string;
  isSubtask: boolean;
}

export interface SubmitOptions {
  defaultProjectId: string;
  addToDaily?: boolean;
  parentTaskId?: string | null;
  /** Before each entry after the first: how many of the entries are done. */
  onProgress?: (done: number, total: number) => void;
}

export interface SubmitOutcome {
  createdIds: string[];
  messages: string[];
}

export const SAVE_FAILED_MESSAGE = 'Unable to save your task — please try again. If it keeps happening, restart the app.';
export const EMPTY_TITLE_MESSAGE = 'Please add a name for your task';
export const noProjectMessage = (name: string) => `Saved as typed — no project matched '${name}'.`;
export const tagFailedMessage = (name: string) => `Task saved, but the tag '${name}' couldn't be applied`;

async function applyTags(taskId: string, names: readonly string[], messages: string[]): Promise<void> {
  for (const name of names) {
    try {
      const existing = (await getTags()).find((tag) => tag.name === name);
      const tag = existing ?? (await createTag(name)).data;
      await applyTagToTask(taskId, tag.id);
    } catch {
      messages.push(tagFailedMessage(name));
    }
  }
}

function findProject(projects: readonly Project[], name: string): Project | undefined {
  const wanted = name.toLowerCase();
  return projects.find((project) => project.name.toLowerCase() === wanted);
}

/** Creates the entries' tasks; the undo entries go on the stack without toasts. */
export async function submitQuickAdd(entries: readonly QueuedEntry[], options: SubmitOptions): Promise<SubmitOutcome> {
  const createdIds: string[] = [];
  const messages: string[] = [];
  let projects: Project[];
  let dailyPosition: string | null = null;
  try {
    const [visible, lastDaily] = await Promise.all([getVisibleProjects(), options.addToDaily ? getLastDailyPosition() : null]);
    projects = visible;
    if (options.addToDaily) dailyPosition = lastDaily ?? 'a0';
  } catch {
    return { createdIds, messages: [SAVE_FAILED_MESSAGE] };
  }

  type CreatedParent = { id: string; projectId: string };
  let lastTopLevel: CreatedParent | null = null;
  let done = 0;
  for (const entry of entries) {
    if (done > 0) options.onProgress?.(done, entries.length);
    done += 1;
    const parsed = parseQuickAddText(entry.text);
    const parent: CreatedParent | null = entry.isSubtask ? lastTopLevel : null;
    // A subtask lives in its parent's project, which a "#" token may have chosen.
    let projectId: string = parent?.projectId ?? options.defaultProjectId;
    let title = parsed.title;
    let noMatch: string | null = null;
    if (parsed.projectName !== null) {
      const project = findProject(projects, parsed.projectName);
      if (project) {
        projectId = project.id;
        title = withoutProjectToken(title, parsed.projectName);
      } else {
        noMatch = noProjectMessage(parsed.projectName);
        messages.push(noMatch);
      }
    }
    title = title.trim();
    if (title === '') {
      messages.push(EMPTY_TITLE_MESSAGE);
      continue;
    }
    try {
      const parentId = parent?.id ?? options.parentTaskId ?? null;
      if (dailyPosition !== null) dailyPosition = keyAfter(dailyPosition);
      const { data: task, undoEntry } = await createTask({
        title,
        project_id: projectId,
        parent_task_id: parentId,
        ...(parsed.flags.includes('needs_breakdown') ? { needs_breakdown: 1 } : {}),
        ...(dailyPosition !== null ? { daily_position: dailyPosition } : {}),
      });
      undoStore.push(undoEntry, { suppressToast: true });
      createdIds.push(task.id);
      // A new task is a routine item exactly when its project is a routine one.
      if (task.daily_position !== null) notifyDailyTaskCreated({ ...task, is_routine: task.routine_task_state === null ? 0 : 1 });
      if (!entry.isSubtask) lastTopLevel = { id: task.id, projectId };
      await applyTags(task.id, parsed.tags, messages);
    } catch {
      if (noMatch !== null) messages.splice(messages.lastIndexOf(noMatch), 1);
      messages.push(SAVE_FAILED_MESSAGE);
    }
  }
  return { createdIds, messages };
}
