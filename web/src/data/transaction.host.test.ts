/**
 * Undoable writes on the real host land whole or not at all, also while other calls of the page
 * overlap them.
 */
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { LOCAL_USER_ID } from './constants';
import { batch, mutate, query, replayOperations, systemMutate } from './database';
import { tableRows } from './migrations/testing';
import { commandRunnerPath } from './testing/command-runner';
import type { Operation } from './types';
import { startMigratedHost, type MigratedHost } from '../backup/testing/migrated-host';
import { createProject } from '../domain/projects';
import { createTask } from '../domain/task-creation';
import { updateTaskDescription } from '../domain/task-editing';
import { getTask } from '../domain/task-reads';

const nameSchema = { parse: (data: unknown) => data as { name: string } };

const insertTag = (id: string): Operation => ({
  operationId: 'tags.insert_into_tags',
  params: [id, LOCAL_USER_ID, id, `a-${id}`, 0, 0],
});
// No task has this id, so the foreign key refuses the row.
const tagMissingTask = (tagId: string): Operation => ({ operationId: 'tags.insert_into_task_tags', params: ['no-such-task', tagId] });

function writeTags(name: string, operations: readonly Operation[]) {
  return mutate({
    schema: nameSchema,
    data: { name },
    label: name,
    entityType: 'tag',
    entityId: name,
    toastClass: 'add',
    async perform(_input, db) {
      for (const op of operations) await db.execute(op.operationId, op.params);
      return { result: name, reverseOps: [] };
    },
  });
}

const sidebarWidth = async () =>
  (await query<{ sidebar_width: number | null }>('preferences.select_user_preferences'))[0]?.sidebar_width;

const tagIds = async () => (await query<{ id: string }>('tags.select_tags', [LOCAL_USER_ID])).map((tag) => tag.id).sort();

describe.runIf(commandRunnerPath())('undoable writes on the host', () => {
  let host: MigratedHost;

  beforeAll(async () => {
    host = await startMigratedHost();
  }, 60_000);

  afterAll(async () => {
    await host.stop();
  });

  it('a write that fails part-way leaves the database as it was, and the next one lands', async () => {
    const before = tableRows(host.dbFile);
    await expect(writeTags('broken', [insertTag('t-1'), insertTag('t-2'), tagMissingTask('t-1')])).rejects.toMatch(/FOREIGN KEY constraint failed/);
    await expect(
      batch({ label: 'broken', entityType: 'tag', entityId: 'x', toastClass: 'add', perform: async (db) => {
        await db.execute('tags.insert_into_tags', insertTag('t-3').params);
        throw new Error('stopped');
      } }),
    ).rejects.toThrow('stopped');
    expect(tableRows(host.dbFile)).toEqual(before);
    await writeTags('fine', [insertTag('t-4')]);
    expect(await tagIds()).toEqual(['t-4']);
  });

  it('keeps the writes the page sends while a transaction runs, when that transaction then fails', async () => {
    await systemMutate('preferences.op_misc');
    const project = (await createProject({ name: 'Notes' })).data;
    const task = (await createTask({ title: 'Write up', project_id: project.id })).data;
    let entered = () => {};
    const inside = new Promise<void>((resolve) => (entered = resolve));
    let proceed = () => {};
    const held = new Promise<void>((resolve) => (proceed = resolve));
    const failing = mutate({
      schema: nameSchema,
      data: { name: 'failing' },
      label: 'failing',
      entityType: 'tag',
      entityId: 'failing',
      toastClass: 'add',
      async perform(_input, db) {
        await db.execute('tags.insert_into_tags', insertTag('t-failing').params);
        entered();
        await held;
        await db.execute('tags.insert_into_task_tags', tagMissingTask('t-failing').params);
        return { result: 'never', reverseOps: [] };
      },
    });
    await inside;
    const preference = systemMutate('preferences.update_user_preferences', [321], { key: 'sidebar_width' });
    const note = updateTaskDescription(task.id, 'kept notes', null);
    proceed();
    await expect(failing).rejects.toMatch(/FOREIGN KEY constraint failed/);
    await preference;
    expect((await note).rowsAffected).toBe(1);
    expect(await sidebarWidth()).toBe(321);
    expect((await getTask(task.id))?.description).toBe('kept notes');
    expect(await tagIds()).not.toContain('t-failing');
  });

  it('overlapping writes and reads keep every write that succeeded and nothing of one that failed', async () => {
    await systemMutate('preferences.op_misc');
    const calls: Promise<unknown>[] = [];
    const settled: string[] = [];
    for (let i = 0; i < 12; i++) {
      const fails = i % 4 === 3;
      const write = writeTags(`w${i}`, fails ? [insertTag(`f${i}`), tagMissingTask(`f${i}`)] : [insertTag(`w${i}-a`), insertTag(`w${i}-b`)]);
      calls.push(write.then(() => settled.push(`w${i}`), () => settled.push(`w${i} failed`)));
      calls.push(tagIds());
      calls.push(systemMutate('preferences.update_user_preferences', [i], { key: 'sidebar_width' }));
    }
    await Promise.all(calls);
    const expected = Array.from({ length: 12 }, (_, i) => (i % 4 === 3 ? [] : [`w${i}-a`, `w${i}-b`])).flat();
    expect(settled.filter((name) => name.endsWith('failed'))).toEqual(['w3 failed', 'w7 failed', 'w11 failed']);
    expect((await tagIds()).filter((id) => id !== 't-4')).toEqual(expected.sort());
    expect(await sidebarWidth()).toBe(11);
  });

  it.each([
    { fault: 'a write the database refuses', ops: [insertTag('u-1'), insertTag('u-2'), tagMissingTask('u-1')], error: /FOREIGN KEY constraint failed/, whole: 'u-a' },
    { fault: 'an undelete that finds no row', ops: [insertTag('u-3'), { operationId: 'tags.update_tags_2', params: ['no-such-tag'] } as Operation], error: /found no row/, whole: 'u-b' },
  ])('an undo replay with $fault leaves nothing of it, and a whole one lands', async ({ ops, error, whole }) => {
    const before = tableRows(host.dbFile);
    const failure = await replayOperations(ops).then(() => 'replayed', (reason: unknown) => String(reason));
    expect(failure).toMatch(error);
    expect(tableRows(host.dbFile)).toEqual(before);
    await replayOperations([insertTag(`${whole}-1`), insertTag(`${whole}-2`)]);
    expect(await tagIds()).toEqual(expect.arrayContaining([`${whole}-1`, `${whole}-2`]));
  });
});
