import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { getDatabase, query } from '../data';
import {
  composeProjectSearchDocument,
  composeTaskSearchText,
  indexTask,
  matchExpression,
  rebuildSearchIndex,
  removeTaskIndex,
  SEARCH_DISABLED_WARNING,
  searchFTS,
  searchTasksAndProjects,
  tagPattern,
  updateProjectIndex,
  updateTaskIndex,
} from './search';
import { createTask } from './task-creation';
import { checkFileRows } from './testing/file-rows';
import { browserEngine, hostEngine, hostEngineReady, SCENARIO_TIMEOUT } from './testing/engines';

describe('search documents and expressions', () => {
  it('joins the non-empty parts of a task head with single spaces', () => {
    expect(composeTaskSearchText({ title: 'Call', waiting_for: null, blockerText: 'parts' })).toBe('Call parts');
    expect(composeTaskSearchText({ title: 'Call', waiting_for: '', blockerText: null })).toBe('Call');
    expect(composeProjectSearchDocument({ name: 'P', description: null })).toEqual({ headText: 'P', descText: '', bodyText: '' });
  });

  it.each([
    ['plain', '"plain"*'],
    ['say "hi"', '"say ""hi"""*'],
    ['a OR b', '"a OR b"*'],
    ['a\u0000b', '"a b"*'],
  ])('makes one prefix phrase of %s', (text, expected) => {
    expect(matchExpression(text)).toBe(expected);
  });

  it.each([
    ['To_Do', '%to\\_do%'],
    ['100%', '%100\\%%'],
    ['a\\b', '%a\\\\b%'],
  ])('escapes the wildcards of %s', (text, expected) => {
    expect(tagPattern(text)).toBe(expected);
  });
});

const WORDS = `${'word '.repeat(60)}Zebrafish appear ${'y'.repeat(400)}`;
const SHORT = 'the zebrafish tank needs cleaning';

describe.skipIf(!hostEngineReady)('search on the desktop host', { timeout: SCENARIO_TIMEOUT }, () => {
  const engine = hostEngine();
  beforeAll(() => engine.start(), SCENARIO_TIMEOUT);
  afterAll(() => engine.stop());
  beforeEach(async () => {
    await engine.open('search');
    await rebuildSearchIndex();
  }, SCENARIO_TIMEOUT);

  const taskIds = async (text: string, options = {}) => (await searchFTS(text, options)).tasks.map((hit) => hit.id);

  it('needs two characters and matches the last word as a prefix, ignoring case and accents', async () => {
    expect(await searchFTS('z')).toEqual({ tasks: [], projects: [], tags: [] });
    expect(await taskIds('cafe')).toEqual(['t-cafe']);
    expect(await taskIds('CAFÉ MEE')).toEqual(['t-cafe']);
    expect(await taskIds('resumé')).toEqual(['t-plain']);
    expect(await taskIds('mee')).toEqual(['t-cafe']);
    expect(await taskIds('eeting')).toEqual([]);
  });

  it('tells head hits from body hits and cuts excerpts around the first hit', async () => {
    const { tasks } = await searchFTS('zebrafish');
    const byId = new Map(tasks.map((hit) => [hit.id, hit]));
    expect(byId.get('t-short')?.extra).toMatchObject({ matchSource: 'body', bodyText: SHORT, projectName: 'Work', status: 'active' });
    // 100 characters before the hit, then on to the start of the next word.
    expect(byId.get('t-long')?.extra.bodyText).toBe(WORDS.slice(205, 505));
    const cafe = (await searchFTS('café')).tasks[0];
    expect(cafe?.extra).toEqual({
      projectName: 'Work',
      project_id: 'p-work',
      status: 'active',
      projectStatus: 'active',
      matchSource: 'head',
      bodyText: null,
    });
  });

  it('finds the hit for an excerpt in text outside ASCII', async () => {
    for (const text of ['ärger', 'ARGER', 'öl']) {
      const hit = (await searchFTS(text)).tasks.find((candidate) => candidate.id === 't-umlaut');
      expect(hit?.extra.matchSource, text).toBe('body');
      expect(hit?.extra.bodyText, text).toContain('über den Ärger mit dem Öl');
      expect(hit?.extra.bodyText?.startsWith('x'), text).toBe(true);
    }
  });

  it('searches the waiting-for text and text blockers as part of the head', async () => {
    expect((await searchFTS('bartho')).tasks.map((hit) => [hit.id, hit.extra.matchSource])).toEqual([['t-waiting', 'head']]);
    expect((await searchFTS('customs')).tasks.map((hit) => [hit.id, hit.extra.matchSource])).toEqual([['t-blocked', 'head']]);
  });

  it('leaves out removed rows, hidden projects unless recalled, and routines when asked', async () => {
    expect((await taskIds('zebra')).sort()).toEqual(['t-long', 't-routine', 't-short']);
    expect((await taskIds('zebra', { recallInvisible: true })).sort()).toEqual(['t-hidden', 't-long', 't-routine', 't-short']);
    expect((await taskIds('zebra', { excludeRoutines: true })).sort()).toEqual(['t-long', 't-short']);
  });

  it('reports where a project matched', async () => {
    const source = async (text: string) =>
      (await searchFTS(text)).projects.map((hit) => [hit.id, hit.title, hit.extra.matchSource, hit.extra.bodyText]);
    expect(await source('garden')).toEqual([['p-garden', 'Garden plans', 'head', null]]);
    expect(await source('greenh')).toEqual([['p-garden', 'Garden plans', 'description', 'Roses for the garden and the greenhouse']]);
    expect(await source('planted')).toEqual([['p-garden', 'Garden plans', 'body', 'We planted roses in spring']]);
  });

  it('matches tag names literally, wildcards included', async () => {
    const tags = async (text: string) => (await searchFTS(text)).tags.map((hit) => hit.id).sort();
    expect(await tags('100%')).toEqual(['tag-pct']);
    expect(await tags('TO_D')).toEqual(['tag-under']);
    expect(await tags('to')).toEqual(['tag-plain', 'tag-under']);
    expect(await tags('k\\s')).toEqual(['tag-back']);
  });

  it.each([
    '"',
    '""',
    'say "hello',
    '*',
    '^start',
    'NEAR(a b',
    'head_text: x',
    'a OR b AND NOT c',
    "'); DROP TABLE tasks; --",
    '-- comment',
    '\u0000\u0001',
    '(((',
  ])('searches %j as text, never as syntax', async (text) => {
    await expect(searchFTS(text)).resolves.toBeDefined();
    expect((await query('tasks.select_tasks_6', ['t-cafe'])).length).toBe(1);
  });

  it('finds text with quotes in it', async () => {
    expect(await taskIds('say "hello')).toEqual(['t-quote']);
    expect(await taskIds('"hello" wor')).toEqual(['t-quote']);
  });

  it('keeps entries current after edits, removals and new rows', async () => {
    const stage = (id: string, column: string, value: string) =>
      getDatabase().execute('status_undo_fixtures.update_tasks_stage', [value, id], { set_clause: column });
    await stage('t-plain', 'title', 'Curriculum vitae');
    expect(await taskIds('resume')).toEqual(['t-plain']);
    await updateTaskIndex('t-plain');
    expect(await taskIds('resume')).toEqual([]);
    expect(await taskIds('curric')).toEqual(['t-plain']);

    await stage('t-plain', 'description', 'mentions a walrus');
    await updateTaskIndex('t-plain');
    expect((await searchFTS('walrus')).tasks[0]?.extra).toMatchObject({ matchSource: 'body', bodyText: 'mentions a walrus' });

    await removeTaskIndex('t-plain');
    expect(await taskIds('curric')).toEqual([]);
    await indexTask('t-plain');
    expect(await taskIds('curric')).toEqual(['t-plain']);
    // A second index of the same task would add a second entry; updates replace it.
    await updateTaskIndex('t-plain');
    expect(await taskIds('curric')).toEqual(['t-plain']);

    await getDatabase().execute('status_undo_fixtures.update_tasks_stage', [null, 't-deleted'], { set_clause: 'deleted_at' });
    expect(await taskIds('zebra')).not.toContain('t-deleted');
    await rebuildSearchIndex();
    expect(await taskIds('zebra')).toContain('t-deleted');

    await updateProjectIndex('p-garden');
    expect((await searchFTS('garden')).projects).toHaveLength(1);
    await updateProjectIndex('p-missing');
    expect((await searchFTS('garden')).projects).toHaveLength(1);
  });

  // Each entry in the form a full refill writes: title, waiting-for and text blockers, the non-empty ones joined by a space.
  const TASK_ENTRIES = 'SELECT task_id, head_text, substr(body_text, 1, 12) FROM search_tasks ORDER BY task_id, rowid';
  const PROJECT_ENTRIES = 'SELECT project_id, head_text, desc_text, body_text FROM search_projects ORDER BY project_id, rowid';
  const expectedTasks = [
    't-blocked|Shipment|',
    't-deleted|Zebra deleted|',
    't-hidden|Secret zebra plan|',
    't-long|Quarterly numbers|word word wo',
    't-plain|Curriculum vitae|',
    't-quote|Say "hello" world fragile crate|',
    't-routine|Zebra stretches|',
    't-short|Notes|the zebrafis',
    't-umlaut|Letters|xxxxxxxxxxxx',
    't-waiting|Invoice|',
  ];
  const expectedProjects = [
    'p-garden|Garden plans|Roses for the garden and the greenhouse|We planted roses in spring',
    'p-gone|Greenhouse gone||',
    'p-hidden|Hidden|Secret place|',
    'p-routine|Morning||',
    'p-work|Office|Office matters|',
  ];

  it('rewrites only what differs and leaves the index as emptying and refilling it would', async () => {
    const db = getDatabase();
    const stage = (id: string, column: string, value: string | null) =>
      db.execute('status_undo_fixtures.update_tasks_stage', [value, id], { set_clause: column });
    // Changes behind the index's back: a new title, a cleared waiting-for, text blockers added and
    // removed, a removed and a restored task, a second entry for one task, and project rows no entry
    // call follows.
    await stage('t-plain', 'title', 'Curriculum vitae');
    await db.execute('tasks.insert_into_task_blockers_3', ['b-q1', 't-quote', 'fragile']);
    await db.execute('tasks.insert_into_task_blockers_3', ['b-q2', 't-quote', 'crate']);
    await db.execute('recurrence.delete_from_task_blockers', ['t-blocked']);
    await stage('t-waiting', 'waiting_for', null);
    await stage('t-cafe', 'deleted_at', '2024-02-02 00:00:00');
    await stage('t-deleted', 'deleted_at', null);
    await indexTask('t-short');
    await db.execute('projects.update_projects', ['Office', 'p-work'], { set_clause: 'name' });
    await db.execute('projects.update_projects', ['Secret place', 'p-hidden'], { set_clause: 'description' });
    await db.execute('projects.update_projects_5', ['p-gone']);

    await rebuildSearchIndex();
    expect(checkFileRows(engine.file(), TASK_ENTRIES, expectedTasks)).toBe('');
    expect(checkFileRows(engine.file(), PROJECT_ENTRIES, expectedProjects)).toBe('');
    expect(await taskIds('resume')).toEqual([]);
    expect((await taskIds('zebra', { recallInvisible: true })).sort()).toEqual(['t-deleted', 't-hidden', 't-long', 't-routine', 't-short']);

    // What the plain refill makes of the same rows.
    for (const operation of [
      'search.delete_from_search_tasks_2',
      'search.delete_from_search_projects_2',
      'search.insert_into_search_tasks_2',
      'search.insert_into_search_projects_2',
    ] as const) {
      await db.execute(operation);
    }
    expect(checkFileRows(engine.file(), TASK_ENTRIES, expectedTasks)).toBe('');
    expect(checkFileRows(engine.file(), PROJECT_ENTRIES, expectedProjects)).toBe('');
  });

  it('writes a missing entry when a second entry of another task makes up the number', async () => {
    // In the form a refill writes, so that only the count tells it apart.
    await getDatabase().execute('search.insert_into_search_tasks', ['t-short', 'Notes', SHORT]);
    await removeTaskIndex('t-plain');
    await rebuildSearchIndex();
    expect(checkFileRows(engine.file(), "SELECT task_id FROM search_tasks WHERE task_id IN ('t-plain', 't-short') ORDER BY task_id", ['t-plain', 't-short'])).toBe('');
  });

  it('finds the entries the page writes right, so a pass after them rewrites none', async () => {
    const db = getDatabase();
    const made = await createTask({ title: 'Walrus census', description: 'count them', project_id: 'p-garden' });
    await db.execute('tasks.insert_into_task_blockers_3', ['b-w1', 't-plain', 'permit']);
    await db.execute('tasks.insert_into_task_blockers_3', ['b-w2', 't-plain', '']);
    await db.execute('status_undo_fixtures.update_tasks_stage', ['Dana', 't-plain'], { set_clause: 'waiting_for' });
    await updateTaskIndex('t-plain');
    const execute = vi.spyOn(db, 'execute');
    await rebuildSearchIndex();
    const results = await Promise.all(execute.mock.results.map((result) => result.value as Promise<{ rowsAffected: number }>));
    execute.mockRestore();
    expect(results.length).toBeGreaterThan(0);
    expect(results.reduce((sum, result) => sum + result.rowsAffected, 0)).toBe(0);
    const entries = `SELECT head_text FROM search_tasks WHERE task_id IN ('${made.data.id}', 't-plain') ORDER BY head_text`;
    expect(checkFileRows(engine.file(), entries, ['Resume draft Dana permit', 'Walrus census'])).toBe('');
  });

  it('leaves the pass out while nothing was committed since one that found every entry right', async () => {
    await rebuildSearchIndex();
    const execute = vi.spyOn(getDatabase(), 'execute');
    await rebuildSearchIndex();
    expect(execute).not.toHaveBeenCalled();

    await getDatabase().execute('status_undo_fixtures.update_tasks_stage', ['Walrus census', 't-plain'], { set_clause: 'title' });
    execute.mockClear();
    await rebuildSearchIndex();
    expect(execute).toHaveBeenCalled();
    expect(await taskIds('walrus')).toEqual(['t-plain']);
    execute.mockRestore();
  });

  it('finds a task made through the task module by its title and its notes', async () => {
    const made = await createTask({ title: 'Quokka census', description: 'count the wombats', project_id: 'p-garden' });
    expect(await taskIds('quokka')).toEqual([made.data.id]);
    expect((await searchFTS('wombats')).tasks.map((hit) => [hit.id, hit.extra.matchSource])).toEqual([[made.data.id, 'body']]);
  });

  it('writes no entry for a task whose insert fails', async () => {
    await expect(createTask({ title: 'Phantom numbat', project_id: 'p-missing' })).rejects.toBeDefined();
    expect(await taskIds('numbat')).toEqual([]);
  });

  it('gives the pickers tasks then projects, and nothing for one character', async () => {
    expect(await searchTasksAndProjects('')).toEqual([]);
    expect(await searchTasksAndProjects('g')).toEqual([]);
    expect(await searchTasksAndProjects('garden')).toEqual([{ id: 'p-garden', type: 'project', title: 'Garden plans', status: 'active' }]);
    const types = (await searchTasksAndProjects('wor')).map((hit) => hit.type);
    expect(types.length).toBeGreaterThan(2);
    expect(types.slice(0, -1).every((type) => type === 'task')).toBe(true);
    expect(types.at(-1)).toBe('project');
  });
});

describe('search in the browser-only mode', { timeout: SCENARIO_TIMEOUT }, () => {
  const engine = browserEngine();
  beforeAll(() => engine.start(), SCENARIO_TIMEOUT);
  afterAll(() => engine.stop());

  it('reports itself off: the rebuild warns and returns, searches fail, pickers show nothing', async () => {
    await engine.open('base');
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await expect(rebuildSearchIndex()).resolves.toBeUndefined();
    expect(warn).toHaveBeenCalledWith(SEARCH_DISABLED_WARNING);
    await expect(searchFTS('anything')).rejects.toMatch(/no such table/);
    expect(await searchTasksAndProjects('anything')).toEqual([]);
    await expect(indexTask('none')).rejects.toBeDefined();
  });
});
