// The tutorial seed and the reset of all data on the real host (the registry, the foreign keys and
// the backup commands), through the headless command runner.
import { readdirSync } from 'node:fs';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ensureAiConsentRows } from '../ai-access/consent-rows';
import { SKIP_NEXT_AUTO_BACKUP_KEY } from '../backup/daily-backup';
import { createNativeBackupPlatform, initBackupPlatform } from '../backup/platform';
import { installTransport } from '../bridge/invoke';
import { LOCAL_USER_ID, query } from '../data';
import { tableRows } from '../data/migrations/testing';
import { commandRunnerPath } from '../data/testing/command-runner';
import { startMigratedHost, type MigratedHost } from '../backup/testing/migrated-host';
import { ensureUserPreferencesRow, loadUserPreferences, updateUserPreferences } from '../services/preferences';
import { createDomain } from '../domain/domains';
import * as projects from '../domain/projects';
import * as tags from '../domain/tags';
import { searchFTS } from '../domain/search';
import { getTasksForDailyView, getTasksForProject } from '../domain/task-reads';
import { countItems, TUTORIAL_ITEMS } from './tutorial-items';
import { deleteAllUserData, seedGettingStartedTraining } from './whole-database';

describe.skipIf(!commandRunnerPath())('the tutorial and the reset of all data on the desktop host', () => {
  let host: MigratedHost;

  beforeEach(async () => {
    host = await startMigratedHost();
    await ensureUserPreferencesRow();
    await projects.initializeInboxProject();
    await ensureAiConsentRows();
    sessionStorage.clear();
    vi.spyOn(console, 'warn').mockImplementation(() => {});
  });
  afterEach(async () => {
    await host.stop();
  });

  it('makes the project, its 33 tagged tasks, three of them on the daily list, and the example routine', async () => {
    expect(countItems(TUTORIAL_ITEMS)).toBe(33);
    await seedGettingStartedTraining();
    const [project] = await query<{ id: string }>('test_bridge.select_project_id_by_name', ['Getting Started']);
    const tutorial = await getTasksForProject(project!.id);
    expect(tutorial).toHaveLength(33);
    expect((await tags.getTags()).map((t) => [t.name, t.inheritable, t.show_in_sidebar])).toEqual([['training', 1, 1]]);
    for (const task of tutorial) expect((await tags.getDirectTagsForTask(task.id)).map((t) => t.name), task.title).toEqual(['training']);
    expect((await tags.getTagsForProject(project!.id)).map((t) => t.name)).toEqual(['training']);

    expect((await getTasksForDailyView()).map((t) => t.title)).toEqual([
      "Click the eye icon at the end of this task's row",
      'How to use this getting started project',
      'Intro and getting around - complete the subtasks',
    ]);
    expect((await query('projects.select_projects', [project!.id]))[0]).toMatchObject({ planning_enabled: 1, planning_task_count: 3 });
    expect(await query('view_preferences.select_view_preferences', [LOCAL_USER_ID, 'project', project!.id, 'view_mode'])).toEqual([
      { preference_value: 'tree' },
    ]);

    const [routine] = await query<{ id: string }>('test_bridge.select_project_id_by_name', ['Morning routine (example)']);
    const items = await getTasksForProject(routine!.id);
    expect(items.map((t) => t.title).sort()).toEqual(['Make the bed', "Plan the day's top 3", 'Stretch']);
    for (const item of items) expect(await tags.getDirectTagsForTask(item.id)).toEqual([]);

    // Every task has one search entry, the one the start's rebuild keeps, so search finds it by its note too.
    expect((await query('search.select_search_index_counts'))[0]).toMatchObject({ task_entries: 36, covered_tasks: 36, live_tasks: 36 });
    expect((await host.db.execute('search.delete_stale_search_tasks')).rowsAffected).toBe(0);
    expect((await searchFTS('subtasks are below it')).tasks.map((t) => t.title)).toEqual(['Intro and getting around - complete the subtasks']);
    const today = new Date();
    const localToday = `${today.getFullYear()}-${String(today.getMonth() + 1).padStart(2, '0')}-${String(today.getDate()).padStart(2, '0')}`;
    expect(JSON.parse(String(items[0]?.recurrence_rule))).toMatchObject({
      type: 'completion',
      interval: 0,
      interval_unit: 'days',
      start_date: localToday,
    });
  });

  /**
   * Watches the writes on their way to the host: the ids of the tasks inserted, and the `nth` write
   * of `operation`, whose answer `answer` gives instead (it may send the write or not).
   */
  function watchWrites(fault?: { operation: string; nth: number; answer: (send: () => Promise<unknown>) => Promise<unknown> }) {
    const taskIds: string[] = [];
    const projectIds: string[] = [];
    const tagIds: string[] = [];
    const made: Record<string, string[]> = {
      'tasks.insert_into_tasks': taskIds,
      'projects.insert_into_projects': projectIds,
      'tags.insert_into_tags': tagIds,
    };
    let seen = 0;
    const restore = installTransport({
      invoke(command, args) {
        const operation = command === 'db_execute' ? String(args['operation']) : '';
        made[operation]?.push(String((args['params'] as unknown[])[0]));
        const send = () => host.runner.invoke(command, args);
        return fault && operation === fault.operation && ++seen === fault.nth ? fault.answer(send) : send();
      },
    });
    return { taskIds, projectIds, tagIds, restore };
  }

  it('commits the tutorial once, at its end', async () => {
    // The pool's own connection sees its counter move with every commit of another connection; the
    // page's own handle asks, since the seed's handle holds every call until the paused one answers.
    const commits = async () => (await host.db.select<{ data_version: number }>('sync.select_data_version'))[0]?.data_version;
    let reached: () => void = () => {};
    const halfWay = new Promise<void>((resolve) => (reached = resolve));
    let resume: () => void = () => {};
    const resumed = new Promise<void>((resolve) => (resume = resolve));
    const before = await commits();
    const watch = watchWrites({
      operation: 'tasks.insert_into_tasks',
      nth: 20,
      answer: async (send) => {
        const answer = await send();
        reached();
        await resumed;
        return answer;
      },
    });
    try {
      const seeding = seedGettingStartedTraining();
      await halfWay;
      expect(await commits()).toBe(before);
      resume();
      await seeding;
    } finally {
      watch.restore();
    }
    expect(await commits()).not.toBe(before);
    const [project] = await query<{ id: string }>('test_bridge.select_project_id_by_name', ['Getting Started']);
    expect(await getTasksForProject(project!.id)).toHaveLength(33);
  });

  async function expectNothingLeftOf({ taskIds, projectIds, tagIds }: { taskIds: readonly string[]; projectIds: readonly string[]; tagIds: readonly string[] }) {
    // Every tutorial and routine task, both projects and the tag were sent before the failure answered.
    expect([taskIds.length, projectIds.length, tagIds.length]).toEqual([36, 2, 1]);
    for (const id of taskIds) {
      expect(await query('status_undo_fixtures.select_tasks', [id])).toEqual([]);
      expect(await query('status_undo_fixtures.select_task_tags', [id])).toEqual([]);
    }
    for (const id of projectIds) {
      expect(await query('projects.select_projects', [id])).toEqual([]);
      expect(await query('view_preferences.select_view_preferences', [LOCAL_USER_ID, 'project', id, 'view_mode'])).toEqual([]);
    }
    expect(await query('tags.select_tags_4', [tagIds[0] ?? ''])).toEqual([]);
    expect((await query('test_bridge.select_projects_all')).map((p) => p['name'])).toEqual(['Inbox']);
  }

  it.each([
    { failing: 'a task', operation: 'tasks.insert_into_tasks', nth: 20, error: 'disk full' },
    { failing: 'a tag link', operation: 'tags.insert_into_task_tags', nth: 5, error: 'database is locked' },
  ])('removes everything it made when $failing cannot be written', async ({ operation, nth, error }) => {
    const watch = watchWrites({ operation, nth, answer: () => Promise.reject(new Error(error)) });
    try {
      await expect(seedGettingStartedTraining()).rejects.toThrow(error);
    } finally {
      watch.restore();
    }
    await expectNothingLeftOf(watch);
  });

  it('erases all user data and re-creates the Inbox, the settings row and the consent rows', async () => {
    await seedGettingStartedTraining();
    await createDomain({ name: 'Work', color: '#3b82f6' });
    await updateUserPreferences({ analytics_agreed_at: '2026-01-01T00:00:00.000Z', analytics_enabled: 1, theme: 'dark' });
    const backupsBefore = readdirSync(host.backupsDir);

    await deleteAllUserData();

    expect((await query('test_bridge.select_projects_all')).map((p) => p['name'])).toEqual(['Inbox']);
    expect(await projects.getInboxProject()).not.toBeNull();
    expect(await tags.getTags()).toEqual([]);
    expect(await query('consent.select_ai_consent_3')).toHaveLength(3);
    expect(await loadUserPreferences()).toMatchObject({ analytics_agreed_at: null, analytics_enabled: 0, theme: 'system', tutorial_seeded: 0 });
    expect(await query('domains.select_domains', [LOCAL_USER_ID]).catch(() => [])).toEqual([]);
    // Without a purge the backups and the skip mark stay as they were.
    expect(readdirSync(host.backupsDir)).toEqual(backupsBefore);
    expect(sessionStorage.getItem(SKIP_NEXT_AUTO_BACKUP_KEY)).toBeNull();
  });

  /** Answers the one write named with `fault` instead of sending it; every other call goes through. */
  function faultAt(operation: string, fault: () => Promise<unknown>): () => void {
    return installTransport({
      invoke: (command, args) => (command === 'db_execute' && args['operation'] === operation ? fault() : host.runner.invoke(command, args)),
    });
  }

  it.each([
    { how: 'fails', step: 'qa_seed.delete_tasks' },
    { how: 'fails', step: 'images.delete_from_entity_images' },
    { how: 'fails', step: 'projects.insert_into_projects_2' },
    { how: 'is killed', step: 'qa_seed.delete_projects' },
  ])('leaves the file as it was when the reset $how at $step', async ({ how, step }) => {
    await seedGettingStartedTraining();
    await createDomain({ name: 'Work', color: '#3b82f6' });
    await updateUserPreferences({ theme: 'dark' });
    const before = tableRows(host.dbFile);
    expect(before['task_tags']).toHaveLength(33);
    const restore = faultAt(step, async () => {
      if (how === 'is killed') await host.runner.kill();
      throw 'disk I/O error';
    });
    try {
      await expect(deleteAllUserData()).rejects.toBeDefined();
    } finally {
      restore();
    }
    expect(tableRows(host.dbFile)).toEqual(before);
  });

  it('asks for no token without a purge, and a refused purge raises before anything is deleted', async () => {
    await seedGettingStartedTraining();
    initBackupPlatform(createNativeBackupPlatform());
    await expect(deleteAllUserData({ purgeBackups: true, confirmationToken: '0123456789abcdef' })).rejects.toMatchObject({
      kind: 'permission_denied',
    });
    expect(await query('test_bridge.select_project_id_by_name', ['Getting Started'])).toHaveLength(1);
    expect(sessionStorage.getItem(SKIP_NEXT_AUTO_BACKUP_KEY)).toBeNull();
  });
});
