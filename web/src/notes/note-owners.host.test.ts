// The notes' owners on the real host: the task description and the project
// narrative through their domain functions, saved by the notes' own saver.
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { commandRunnerPath } from '../data/testing/command-runner';
import { createProject, getInboxProject, initializeInboxProject } from '../domain/projects';
import { createTask } from '../domain/task-creation';
import { getTask } from '../domain/task-reads';
import { startHostDatabase, type HostDatabase } from '../domain/testing/host-database';
import type { NoteOwner } from './note-owner';
import { projectNarrativeOwner, taskDescriptionOwner } from './note-owners';
import { createNoteSaver } from './note-saver';

describe.skipIf(!commandRunnerPath())('note owners on the desktop host', { timeout: 60000 }, () => {
  let host: HostDatabase;

  beforeEach(async () => {
    host = await startHostDatabase();
    await initializeInboxProject();
  }, 60000);
  afterEach(() => host.stop(), 60000);

  async function owners(): Promise<[string, NoteOwner][]> {
    const inbox = await getInboxProject();
    if (!inbox) throw new Error('no Inbox');
    const task = await createTask({ title: 'Fix the gate', project_id: inbox.id });
    const project = await createProject({ name: 'Garden' });
    return [
      ['task description', taskDescriptionOwner(task.data.id)],
      ['project narrative', projectNarrativeOwner(project.data.id)],
    ];
  }

  it('saves with the version read, and refuses a save whose version is stale', async () => {
    for (const [name, owner] of await owners()) {
      expect(await owner.load(), name).toEqual({ value: null, version: null });
      const first = await owner.save('# Plan', null);
      expect(first.rowsAffected, name).toBe(1);
      expect(first.newVersion, name).toMatch(/^\d{4}-\d\d-\d\dT/);
      expect(await owner.load(), name).toEqual({ value: '# Plan', version: first.newVersion });
      expect(await owner.save('stale', null), name).toEqual({ rowsAffected: 0, newVersion: null });
      expect((await owner.load()).value, name).toBe('# Plan');
    }
  });

  it('keeps overlapping edits in order without a conflict, and stores a cleared note as none', async () => {
    for (const [name, owner] of await owners()) {
      const saver = createNoteSaver({ owner, ref: { entityType: 'note', entityId: name } });
      saver.loaded(null);
      saver.dirty('one');
      saver.dirty('one two');
      await new Promise((resolve) => setTimeout(resolve, 0));
      saver.dirty('one two three');
      await saver.flush();
      expect(saver.snapshot(), name).toEqual({ state: 'saved', conflict: false });
      expect((await owner.load()).value, name).toBe('one two three');
      saver.dirty('  ');
      await saver.flush();
      expect(await owner.load(), name).toEqual({ value: null, version: saver.version() });
    }
  });

  it('reads a missing task as an empty note', async () => {
    expect(await getTask('no-such-task')).toBeNull();
    expect(await taskDescriptionOwner('no-such-task').load()).toEqual({ value: null, version: null });
  });
});
