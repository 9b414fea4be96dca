/**
 * The two whole-database operations: the tutorial that a new database starts with, and erasing
 * all user data. The tutorial writes the rows the domain's creations would write, built by the
 * domain's own row builders; the reset runs the ordinary domain operations. Neither reaches the
 * undo stack. Loaded only when one of them is needed.
 */
import { markSkipNextAutoBackup, clearSkipNextAutoBackup } from '../backup/daily-backup';
import { getBackupPlatform, isBackupSupported } from '../backup/platform';
import { ensureAiConsentRows } from '../ai-access/consent-rows';
import {
  getDatabase,
  initDatabase,
  LOCAL_USER_ID,
  systemMutate,
  uuidv7,
  type Database,
  type ExecuteOperationName,
  type Operation,
} from '../data';
import { hostErrorMessage } from '../bridge/host-error';
import { todayLocalDate } from '../services/clock';
import { ensureUserPreferencesRow } from '../services/preferences';
import { dailyKeyOp, getPlanningNextActions, updatePlanningProject } from '../domain/daily-planning';
import { sweepOrphanImageFiles } from '../domain/images';
import { keyAfter } from '../domain/order-keys';
import { positionAfterAll } from '../domain/positions';
import { initializeInboxProject, livePositions, newProjectInsert } from '../domain/projects';
import { validateAndStampRecurrenceRule } from '../domain/recurrence';
import { ensureRoutineChainNextActionInvariant } from '../domain/routines/invariant';
import { getTags, newTagInsert } from '../domain/tags';
import { NEW_STANDARD_TASK, newRoutineItem, newTaskInsert } from '../domain/task-creation';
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

type Send = (write: Operation, { optional }?: { optional?: boolean }) => void;

/**
 * The tutorial's tasks with their tag links: in a new project every place is
 * known before anything is written, depth first as creation would give them. Each is recorded
 * before it goes, so a roll-back knows it whatever answers first.
 */
function addTutorialTasks(projectId: string, tagId: string, created: Created[], send: Send): void {
  let flatPosition: string | null = null;
  const addLevel = (items: readonly TutorialItem[], parentId: string | null) => {
    let treePosition: string | null = null;
    for (const item of items) {
      const id = uuidv7();
      treePosition = keyAfter(treePosition);
      flatPosition = keyAfter(flatPosition);
      const description = item.note ?? null;
      const task = { title: item.title, project_id: projectId, description, energy_level: item.energy ?? null, time_estimate: null };
      created.push({ kind: 'task', id }, { kind: 'taskTag', taskId: id, tagId });
      send(newTaskInsert({ id, task, parentId, lifecycle: NEW_STANDARD_TASK, rule: null, treePosition, flatPosition }));
      send({ operationId: 'tags.insert_into_task_tags', params: [id, tagId] });
      addLevel(item.children ?? [], id);
    }
  };
  addLevel(TUTORIAL_ITEMS, null);
}

/** The example routine's items, as creation makes them in turn: each joins the chain of the first. */
function addRoutineItems(routineId: string, created: Created[], send: Send): string | null {
  // The local calendar day, like every other date of the program.
  const rule = validateAndStampRecurrenceRule(
    JSON.stringify({ type: 'completion', interval: 0, interval_unit: 'days', start_date: todayLocalDate() }),
    true,
  );
  let chainId: string | null = null;
  let position: string | null = null;
  for (const title of EXAMPLE_ROUTINE_TASKS) {
    const id = uuidv7();
    chainId ??= id;
    position = keyAfter(position);
    const task = { title, project_id: routineId, description: null, energy_level: null, time_estimate: null };
    created.push({ kind: 'task', id });
    send(newTaskInsert({ id, task, parentId: null, lifecycle: newRoutineItem(chainId), rule, treePosition: position, flatPosition: position }));
  }
  return chainId;
}

/** Today's first ready tutorial tasks go on the daily list, and the project into the day's planning. */
async function planToday(db: Database, projectId: string): Promise<void> {
  const firstReady = await getPlanningNextActions(projectId, PLANNED_ON_TODAY);
  if (firstReady.length === 0) return;
  let position: string | null = null;
  const writes: Promise<unknown>[] = firstReady.map((task) => {
    position = keyAfter(position);
    const write = dailyKeyOp(task.id, position);
    return db.execute(write.operationId, write.params);
  });
  writes.push(updatePlanningProject(projectId, { planning_enabled: 1, planning_task_count: firstReady.length }));
  await Promise.all(writes);
}

/**
 * The tutorial on a new file. The file holds only the Inbox, so two reads give every place and all
 * the rows go out together; only the daily list, which asks which tasks are ready, and the
 * routine's pointer wait for them.
 */
async function seed(created: Created[]): Promise<void> {
  const db = getDatabase();
  const projectPosition = positionAfterAll(await livePositions());
  const tagPosition = positionAfterAll((await getTags()).map((tag) => tag.position));
  const writes: Promise<unknown>[] = [];
  const send: Send = ({ operationId, params }, { optional = false } = {}) => {
    const write = db.execute(operationId, params);
    writes.push(optional ? write.catch(() => {}) : write);
  };

  const projectId = uuidv7();
  created.push({ kind: 'project', id: projectId });
  send(newProjectInsert(projectId, { name: GETTING_STARTED_PROJECT, description: GETTING_STARTED_DESCRIPTION }, projectPosition));
  const tagId = uuidv7();
  created.push({ kind: 'tag', id: tagId });
  send(newTagInsert(tagId, TRAINING_TAG, tagPosition));
  created.push({ kind: 'projectTag', projectId, tagId });
  send({ operationId: 'tags.insert_into_project_tags', params: [projectId, tagId] });
  created.push({ kind: 'viewPreference', entityType: 'project', entityId: projectId, preferenceKey: 'view_mode' });
  writes.push(setViewPreference('project', projectId, 'view_mode', 'tree'));
  addTutorialTasks(projectId, tagId, created, send);

  const routineId = uuidv7();
  created.push({ kind: 'project', id: routineId });
  send(newProjectInsert(routineId, { name: EXAMPLE_ROUTINE, project_type: 'routine' }, keyAfter(projectPosition)));
  const chainId = addRoutineItems(routineId, created, send);
  // One write gives every new task its search entry, the one the start's rebuild would write: an
  // entry per task would cost a call each. As at creation, a file without search tables keeps the tasks.
  send({ operationId: 'search.insert_missing_search_tasks', params: [] }, { optional: true });
  await Promise.all(writes);

  await planToday(db, projectId);
  if (chainId) await ensureRoutineChainNextActionInvariant(chainId);
}

interface TransactionHandle {
  /** What the work calls, as the page's handle. */
  handle: Database;
  /** Sends `call` once every call before it has answered. */
  afterAll<T>(call: () => Promise<T>): Promise<T>;
}

/**
 * A handle for work inside a transaction begun on `db`. A read goes once every call before it has
 * answered and holds back the calls after it, so it finds the transaction's connection free. With
 * `writesTogether`, writes in a row go out without waiting on each other's answers: the host runs
 * one file's writes in arrival order, on that same connection.
 */
function transactionHandle(db: Database, writesTogether: boolean): TransactionHandle {
  let gate: Promise<unknown> = Promise.resolve();
  let writes: Promise<unknown>[] = [];
  const afterAll = <T>(call: () => Promise<T>): Promise<T> => {
    const next = Promise.allSettled([gate, ...writes]).then(call);
    gate = next.catch(() => {});
    writes = [];
    return next;
  };
  const write = <T>(call: () => Promise<T>): Promise<T> => {
    if (!writesTogether) return afterAll(call);
    const next = gate.then(call);
    writes.push(next.catch(() => {}));
    return next;
  };
  return {
    handle: {
      select: (operation, params, identifiers) => afterAll(() => db.select(operation, params, identifiers)),
      execute: (operation, params, identifiers) => write(() => db.execute(operation, params, identifiers)),
      close: () => db.close(),
    },
    afterAll,
  };
}

/**
 * Runs `work` in one transaction, with the page's handle replaced meanwhile by one that sends every
 * call into it; a failure rolls all of it back.
 */
async function inOneTransaction(work: () => Promise<void>, { writesTogether }: { writesTogether: boolean }): Promise<void> {
  const db = getDatabase();
  const inside = transactionHandle(db, writesTogether);
  await db.execute('qa_seed.begin');
  await initDatabase(inside.handle);
  try {
    await work();
    await inside.afterAll(() => db.execute('qa_seed.commit'));
  } catch (error) {
    await inside.afterAll(() => db.execute('qa_seed.rollback')).catch(() => {});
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
    await inOneTransaction(() => seed(created), { writesTogether: true });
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
    await inOneTransaction(
      async () => {
        await wipeAllUserRows();
        await ensureUserPreferencesRow();
        await initializeInboxProject();
        await ensureAiConsentRows();
      },
      // In turn: after a failure that ends the transaction early, no later delete may land on its own.
      { writesTogether: false },
    );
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
