/**
 * The two whole-database operations: the tutorial that a new database starts with, and erasing
 * all user data. Both run the ordinary domain operations and drop their undo entries, so none
 * of this reaches the undo stack. Loaded only when one of them is needed.
 */
import { markSkipNextAutoBackup, clearSkipNextAutoBackup } from '../backup/daily-backup';
import { getBackupPlatform, isBackupSupported } from '../backup/platform';
import { ensureAiConsentRows } from '../ai-access/consent-rows';
import { getDatabase, initDatabase, LOCAL_USER_ID, systemMutate, type Database, type ExecuteOperationName } from '../data';
import { hostErrorMessage } from '../bridge/host-error';
import { todayLocalDate } from '../diagnostics/clock';
import { ensureUserPreferencesRow } from '../diagnostics/preferences';
import { getPlanningNextActions, updatePlanningProject } from '../domain/daily-planning';
import { sweepOrphanImageFiles } from '../domain/images';
import { keyAfter } from '../domain/order-keys';
import { createProject, initializeInboxProject } from '../domain/projects';
import { applyTagToProject, applyTagToTask, createTag } from '../domain/tags';
import { createTask, updateTask } from '../domain/tasks';
import { setViewPreference } from '../domain/view-preferences';
import {
  EXAMPLE_ROUTINE,
  EXAMPLE_ROUTINE_TASKS,
  GETTING_STARTED_DESCRIPTION,
  GETTING_STARTED_PROJECT,
  TRAINING_TAG,
  TUTORIAL_ITEMS,
  type TutorialItem,
} from './tutorial-items';

export type Created =
  | { kind: 'project'; id: string }
  | { kind: 'tag'; id: string }
  | { kind: 'projectTag'; projectId: string; tagId: string }
  | { kind: 'viewPreference'; entityType: string; entityId: string; preferenceKey: string }
  | { kind: 'task'; id: string }
  | { kind: 'taskTag'; taskId: string; tagId: string };

const PLANNED_ON_TODAY = 3;

function removal(item: Created): { operation: ExecuteOperationName; params: string[] } {
  switch (item.kind) {
    case 'taskTag':
      return { operation: 'tags.delete_from_task_tags', params: [item.taskId, item.tagId] };
    case 'projectTag':
      return { operation: 'tags.delete_from_project_tags', params: [item.projectId, item.tagId] };
    case 'viewPreference':
      return {
        operation: 'qa_seed.delete_view_preference_by_entity',
        params: [LOCAL_USER_ID, item.entityType, item.entityId, item.preferenceKey],
      };
    case 'task':
      return { operation: 'qa_seed.delete_task_by_id', params: [item.id] };
    case 'project':
      return { operation: 'qa_seed.delete_project_by_id', params: [item.id] };
    case 'tag':
      return { operation: 'qa_seed.delete_tag_by_id', params: [item.id] };
  }
}

/** Last made, first removed: links go before what they link, children before their parents. */
async function rollBack(created: readonly Created[]): Promise<void> {
  for (const item of [...created].reverse()) {
    const { operation, params } = removal(item);
    try {
      await systemMutate(operation, params);
    } catch (error) {
      console.warn('tutorial roll-back step failed:', item, error);
    }
  }
}

/**
 * Creates the task and tags it. The task may carry its parent's tag already (inherited at
 * creation); the link is recorded either way, so a roll-back leaves none behind.
 */
async function addTutorialTask(
  item: TutorialItem,
  projectId: string,
  parentId: string | null,
  tagId: string,
  created: Created[],
): Promise<void> {
  const { data: task } = await createTask({
    title: item.title,
    project_id: projectId,
    parent_task_id: parentId,
    description: item.note ?? null,
    ...(item.energy ? { energy_level: item.energy } : {}),
    time_estimate: null,
  });
  created.push({ kind: 'task', id: task.id });
  // The one tag of the tutorial is all a task can carry, inherited or given here, so this link is
  // the whole of what a roll-back removes from it (removing a link never made is a no-op).
  created.push({ kind: 'taskTag', taskId: task.id, tagId });
  await applyTagToTask(task.id, tagId);
  for (const child of item.children ?? []) await addTutorialTask(child, projectId, task.id, tagId, created);
}

async function seed(created: Created[]): Promise<void> {
  const { data: project } = await createProject({ name: GETTING_STARTED_PROJECT, description: GETTING_STARTED_DESCRIPTION });
  created.push({ kind: 'project', id: project.id });
  const { data: tag } = await createTag(TRAINING_TAG);
  created.push({ kind: 'tag', id: tag.id });
  await applyTagToProject(project.id, tag.id);
  created.push({ kind: 'projectTag', projectId: project.id, tagId: tag.id });
  await setViewPreference('project', project.id, 'view_mode', 'tree');
  created.push({ kind: 'viewPreference', entityType: 'project', entityId: project.id, preferenceKey: 'view_mode' });

  for (const item of TUTORIAL_ITEMS) await addTutorialTask(item, project.id, null, tag.id, created);

  const firstReady = await getPlanningNextActions(project.id, PLANNED_ON_TODAY);
  let position: string | null = null;
  for (const task of firstReady) {
    position = keyAfter(position);
    await updateTask(task.id, { daily_position: position });
  }
  if (firstReady.length > 0) {
    await updatePlanningProject(project.id, { planning_enabled: 1, planning_task_count: firstReady.length });
  }

  const { data: routine } = await createProject({ name: EXAMPLE_ROUTINE, project_type: 'routine' });
  created.push({ kind: 'project', id: routine.id });
  // The local calendar day, like every other date of the program.
  const rule = JSON.stringify({ type: 'completion', interval: 0, interval_unit: 'days', start_date: todayLocalDate() });
  for (const title of EXAMPLE_ROUTINE_TASKS) {
    const { data: task } = await createTask({ title, project_id: routine.id, recurrence_rule: rule });
    created.push({ kind: 'task', id: task.id });
  }
}

/**
 * A handle for work inside a transaction begun on `db`. A call goes only once every call before it
 * has answered, so each reaches the connection that holds the transaction.
 */
function inTurnHandle(db: Database): Database {
  let last: Promise<unknown> = Promise.resolve();
  const inTurn = <T>(call: () => Promise<T>): Promise<T> => {
    const next = last.then(call, call);
    last = next.catch(() => {});
    return next;
  };
  return {
    select: (operation, params, identifiers) => inTurn(() => db.select(operation, params, identifiers)),
    execute: (operation, params, identifiers) => inTurn(() => db.execute(operation, params, identifiers)),
    close: () => db.close(),
  };
}

/**
 * Runs `work` in one transaction, with the page's handle replaced meanwhile by one that sends every
 * call into it; a failure rolls all of it back.
 */
async function inOneTransaction(work: () => Promise<void>): Promise<void> {
  const db = getDatabase();
  const inside = inTurnHandle(db);
  await db.execute('qa_seed.begin');
  await initDatabase(inside);
  try {
    await work();
    await inside.execute('qa_seed.commit');
  } catch (error) {
    await inside.execute('qa_seed.rollback').catch(() => {});
    throw error;
  } finally {
    await initDatabase(db);
  }
}

/**
 * Fills a new database with the tutorial in one commit; on a failure nothing of it stays. The walk
 * over what it made covers a failure that ended the transaction early.
 */
export async function seedGettingStartedTraining(): Promise<void> {
  const created: Created[] = [];
  try {
    await inOneTransaction(() => seed(created));
  } catch (error) {
    await rollBack(created);
    throw error;
  }
}

const WIPE_OPERATIONS = [
  'qa_seed.delete_blocker_removal_captures',
  'qa_seed.delete_task_blockers',
  'qa_seed.delete_task_tags',
  'qa_seed.delete_project_tags',
  'qa_seed.update_tasks_null_parent',
  'qa_seed.update_tasks_null_chain',
  'qa_seed.delete_tasks',
  'qa_seed.delete_saved_views',
  'qa_seed.delete_view_preferences',
  'qa_seed.delete_view_column_configs',
  'qa_seed.delete_projects',
  'qa_seed.delete_domains',
  'qa_seed.delete_tags',
  'qa_seed.delete_ai_consent',
  'qa_seed.delete_user_preferences',
  'images.delete_from_entity_image_links',
  'images.delete_from_entity_images',
] as const;

async function wipeAllUserRows(): Promise<void> {
  for (const operation of WIPE_OPERATIONS) await systemMutate(operation);
}

export interface DeleteAllOptions {
  purgeBackups?: boolean;
  confirmationToken?: string;
}

export type DeleteAllError = Error & { backupsAlreadyPurged?: true };

/**
 * Erases every task, project, domain, tag, saved view, setting and image, and re-creates what the
 * program needs to run. Backups go first when asked for (and only then is a token needed); a
 * failure after that is marked, since the backups cannot come back.
 */
export async function deleteAllUserData({ purgeBackups = false, confirmationToken = '' }: DeleteAllOptions = {}): Promise<void> {
  const purged = purgeBackups && isBackupSupported();
  if (purged) {
    await getBackupPlatform().purgeAllBackups(confirmationToken);
    markSkipNextAutoBackup();
  }
  try {
    await inOneTransaction(async () => {
      await wipeAllUserRows();
      await ensureUserPreferencesRow();
      await initializeInboxProject();
      await ensureAiConsentRows();
    });
  } catch (failure) {
    if (!purged) throw failure;
    clearSkipNextAutoBackup();
    const error: DeleteAllError = failure instanceof Error ? failure : new Error(hostErrorMessage(failure));
    error.backupsAlreadyPurged = true;
    throw error;
  }
  // Files can go only once no committed row names them.
  await sweepOrphanImageFiles();
}
