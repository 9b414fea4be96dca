/**
 * Full-text search over tasks and projects (FTS5 on the host) and a name search over tags.
 * Index writes are upkeep: never undone, and their callers ignore their failures.
 */
import { getDatabase, LOCAL_USER_ID, query, systemMutate, type Database } from '../data';
import { hostErrorMessage } from '../bridge/host-error';

/** Each excerpt column of a search statement takes the raw query text this many times. */
export const EXCERPT_PARAM_COUNT = 3;
export const SEARCH_DISABLED_WARNING = 'FTS5 search tables not available — search disabled in this mode';

const INVISIBLE_CLAUSE = "AND p.status != 'invisible'";
const ROUTINE_CLAUSE = "AND (p.project_type IS NULL OR p.project_type != 'routine')";

export type TaskMatchSource = 'head' | 'body';
export type ProjectMatchSource = 'head' | 'description' | 'body';

export interface TaskSearchHit {
  type: 'task';
  id: string;
  title: string;
  extra: {
    projectName: string;
    project_id: string;
    status: string | null;
    projectStatus: string;
    matchSource: TaskMatchSource;
    bodyText: string | null;
  };
}

export interface ProjectSearchHit {
  type: 'project';
  id: string;
  title: string;
  extra: { status: string; matchSource: ProjectMatchSource; bodyText: string | null };
}

export interface TagSearchHit {
  type: 'tag';
  id: string;
  title: string;
}

export type SearchHit = TaskSearchHit | ProjectSearchHit | TagSearchHit;

export interface SearchResults {
  tasks: TaskSearchHit[];
  projects: ProjectSearchHit[];
  tags: TagSearchHit[];
}

export interface SearchOptions {
  recallInvisible?: boolean;
  excludeRoutines?: boolean;
}

export function composeTaskSearchText(parts: {
  title: string | null;
  waiting_for: string | null;
  blockerText: string | null;
}): string {
  return [parts.title, parts.waiting_for, parts.blockerText]
    .map((part) => part ?? '')
    .filter((part) => part !== '')
    .join(' ');
}

export function composeProjectSearchDocument(project: {
  name?: string | null;
  description?: string | null;
  status_md?: string | null;
}): { headText: string; descText: string; bodyText: string } {
  return { headText: project.name ?? '', descText: project.description ?? '', bodyText: project.status_md ?? '' };
}

type TaskDocumentColumns = {
  title: string | null;
  waiting_for: string | null;
  description: string | null;
};

function taskDocument(task: TaskDocumentColumns, blockerTexts: (string | null)[]): { head: string; body: string } {
  const blockerText = blockerTexts
    .map((text) => text ?? '')
    .filter((text) => text !== '')
    .join(' ');
  return {
    head: composeTaskSearchText({ title: task.title, waiting_for: task.waiting_for, blockerText }),
    body: task.description ?? '',
  };
}

async function loadTaskDocument(taskId: string): Promise<{ head: string; body: string }> {
  const [[task], blockers] = await Promise.all([
    query<TaskDocumentColumns>('search.select_tasks', [taskId]),
    query<{ blocker_text: string | null }>('search.select_task_blockers', [taskId]),
  ]);
  if (!task) return { head: '', body: '' };
  return taskDocument(task, blockers.map((row) => row.blocker_text));
}

/** Adds a new task's entry; called once, right after the task is made. */
export async function indexTask(taskId: string): Promise<void> {
  const document = await loadTaskDocument(taskId);
  await systemMutate('search.insert_into_search_tasks', [taskId, document.head, document.body]);
}

/**
 * `indexTask` for a task that was only now made: it has no blockers yet, so the columns its
 * creator wrote are its whole document and nothing needs reading.
 */
/** Through the handle of the write that made the task, so that the entry lands with it. */
export async function indexCreatedTask(db: Pick<Database, 'execute'>, task: TaskDocumentColumns & { id: string }): Promise<void> {
  const document = taskDocument(task, []);
  await db.execute('search.insert_into_search_tasks', [task.id, document.head, document.body]);
}

export async function updateTaskIndex(taskId: string): Promise<void> {
  const document = await loadTaskDocument(taskId);
  await systemMutate('search.delete_from_search_tasks', [taskId]);
  await systemMutate('search.insert_into_search_tasks', [taskId, document.head, document.body]);
}

/** After blocker and waiting-for writes, which change the task's head text. */
export function reindexTaskFromBlockerWrite(taskId: string): Promise<void> {
  return updateTaskIndex(taskId);
}

export async function removeTaskIndex(taskId: string): Promise<void> {
  await systemMutate('search.delete_from_search_tasks', [taskId]);
}

export async function updateProjectIndex(projectId: string): Promise<void> {
  const [project] = await query<{ name: string | null; description: string | null; status_md: string | null }>(
    'search.select_project_for_fts',
    [projectId],
  );
  const document = composeProjectSearchDocument(project ?? { name: '' });
  await systemMutate('search.delete_from_search_projects', [projectId]);
  await systemMutate('search.insert_into_search_projects', [
    projectId,
    document.headText,
    document.descText,
    document.bodyText,
  ]);
}

type IndexCounts = {
  task_entries: number;
  covered_tasks: number;
  live_tasks: number;
  project_entries: number;
  covered_projects: number;
  live_projects: number;
};

/**
 * The commit counter of the pool's own connection, read before a pass that found every entry
 * right. While it reads the same on the same handle nothing was committed anywhere since, so
 * the index is still right and the pass can be left out.
 */
let verifiedAt: { db: Database; version: unknown } | null = null;

async function commitCounter(): Promise<unknown> {
  try {
    const [row] = await query<{ data_version?: unknown }>('sync.select_data_version');
    return row?.data_version;
  } catch {
    // The browser-only engine has no such counter; the pass below then always runs.
    return undefined;
  }
}

/**
 * Brings both tables to what emptying and refilling them would give: entries that differ from
 * their row's document, or whose row is gone, are removed, then the missing ones written and the
 * duplicates removed. At a restart nearly every entry is right, and rewriting them all is the
 * largest cost of the start.
 */
async function syncSearchIndex(): Promise<number> {
  const db = getDatabase();
  const countEntries = async () => (await query<IndexCounts>('search.select_search_index_counts'))[0];
  // The count reads beside the removals: when they remove nothing, it counted the same rows.
  const [staleTasks, staleProjects, early] = await Promise.all([
    db.execute('search.delete_stale_search_tasks'),
    db.execute('search.delete_stale_search_projects'),
    countEntries(),
  ]);
  let written = staleTasks.rowsAffected + staleProjects.rowsAffected;
  // Every entry left belongs to a live row, so the rows with an entry can be counted instead of
  // looked for one by one: the search for missing entries is the dearer half of the pass.
  const counts = written === 0 ? early : await countEntries();
  if (!counts || counts.covered_tasks < counts.live_tasks) {
    written += (await db.execute('search.insert_missing_search_tasks')).rowsAffected;
  }
  if (!counts || counts.covered_projects < counts.live_projects) {
    written += (await db.execute('search.insert_missing_search_projects')).rowsAffected;
  }
  if (counts && counts.task_entries > counts.covered_tasks) {
    written += (await db.execute('search.delete_duplicate_search_tasks')).rowsAffected;
  }
  if (counts && counts.project_entries > counts.covered_projects) {
    written += (await db.execute('search.delete_duplicate_search_projects')).rowsAffected;
  }
  return written;
}

/** Makes both full-text tables hold exactly one current entry for every live task and project. */
export async function rebuildSearchIndex(): Promise<void> {
  try {
    const db = getDatabase();
    const version = await commitCounter();
    if (version !== undefined && verifiedAt?.db === db && verifiedAt.version === version) return;
    verifiedAt = null;
    const written = await syncSearchIndex();
    if (written === 0 && version !== undefined) verifiedAt = { db, version };
  } catch (error) {
    const message = hostErrorMessage(error);
    // The browser-only engine has no full-text tables.
    if (message.includes('no such table') || message.includes('fts5')) {
      console.warn(SEARCH_DISABLED_WARNING);
      return;
    }
    throw error;
  }
}

export function populateSearchIndex(): Promise<void> {
  return rebuildSearchIndex();
}

/**
 * One phrase whose last word is a prefix; quotes inside are doubled, so nothing else is syntax.
 * The full-text parser ends a string at a NUL character, so those become blanks first.
 */
export function matchExpression(text: string): string {
  return `"${text.replaceAll('\u0000', ' ').replaceAll('"', '""')}"*`;
}

/** A LIKE pattern that finds the text anywhere in a name, its wildcards taken literally. */
export function tagPattern(text: string): string {
  return `%${text.toLowerCase().replace(/[%_\\]/g, (character) => `\\${character}`)}%`;
}

type TaskSearchRow = {
  task_id: string;
  title: string;
  project_id: string;
  state: string | null;
  project_name: string;
  project_status: string;
  body_excerpt: string | null;
  head_hit: number;
};

type ProjectSearchRow = {
  project_id: string;
  name: string;
  status: string;
  desc_excerpt: string | null;
  body_excerpt: string | null;
  head_hit: number;
  desc_hit: number;
};

const repeated = (text: string, times: number) => Array.from({ length: times }, () => text);

export async function searchFTS(text: string, options: SearchOptions = {}): Promise<SearchResults> {
  if (Array.from(text).length < 2) return { tasks: [], projects: [], tags: [] };
  const match = matchExpression(text);
  const invisible = options.recallInvisible ? '' : INVISIBLE_CLAUSE;
  const [taskRows, projectRows, tagRows] = await Promise.all([
    query<TaskSearchRow>('search.select_search_tasks', [...repeated(text, EXCERPT_PARAM_COUNT), match, LOCAL_USER_ID], {
      invisible_clause: invisible,
      routine_clause: options.excludeRoutines ? ROUTINE_CLAUSE : '',
    }),
    query<ProjectSearchRow>('search.select_search_projects', [...repeated(text, 2 * EXCERPT_PARAM_COUNT), match, LOCAL_USER_ID], {
      invisible_clause: invisible,
    }),
    query<{ id: string; name: string }>('search.select_tags', [tagPattern(text), LOCAL_USER_ID]),
  ]);
  return {
    tasks: taskRows.map((row) => {
      const head = row.head_hit === 1;
      return {
        type: 'task',
        id: row.task_id,
        title: row.title,
        extra: {
          projectName: row.project_name,
          project_id: row.project_id,
          status: row.state,
          projectStatus: row.project_status,
          matchSource: head ? 'head' : 'body',
          bodyText: head ? null : row.body_excerpt,
        },
      };
    }),
    projects: projectRows.map((row) => {
      const source: ProjectMatchSource = row.head_hit === 1 ? 'head' : row.desc_hit === 1 ? 'description' : 'body';
      return {
        type: 'project',
        id: row.project_id,
        title: row.name,
        extra: {
          status: row.status,
          matchSource: source,
          bodyText: source === 'head' ? null : source === 'description' ? row.desc_excerpt : row.body_excerpt,
        },
      };
    }),
    tags: tagRows.map((row) => ({ type: 'tag', id: row.id, title: row.name })),
  };
}

export interface PickerSearchResult {
  id: string;
  type: 'task' | 'project';
  title: string;
  status: string;
}

/** The simpler list of the pickers: tasks then projects; any failure gives no results. */
export async function searchTasksAndProjects(text: string): Promise<PickerSearchResult[]> {
  if (text === '') return [];
  try {
    const results = await searchFTS(text);
    return [
      ...results.tasks.map((hit) => ({ id: hit.id, type: 'task' as const, title: hit.title, status: hit.extra.status ?? '' })),
      ...results.projects.map((hit) => ({
        id: hit.id,
        type: 'project' as const,
        title: hit.title,
        status: hit.extra.status ?? '',
      })),
    ];
  } catch {
    return [];
  }
}
