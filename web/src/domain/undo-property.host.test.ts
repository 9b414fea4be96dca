// Random sequences of domain writes on the real host, undone all and redone all through the undo
// store, with the whole database compared at every step. KESTROW_UNDO_SEQUENCES sets how many
// seeded sequences run (from KESTROW_UNDO_FIRST_SEED, default 1); KESTROW_UNDO_WRITES the most
// entries one sequence pushes.
import { describe, expect, it } from 'vitest';
import type { Row, UndoEntry } from '../data';
import { tableRows } from '../data/migrations/testing';
import { addTextBlocker } from './blockers';
import { createProject, deleteProject } from './projects';
import { createSavedView, deleteSavedView, renameSavedView } from './saved-views';
import { applyTagToTask, createTag, deleteTag, removeTagFromTask, renameTag } from './tags';
import { completeTask, uncompleteTask } from './task-completion';
import { deleteTask } from './task-deletion';
import { moveTaskToParent, reorderTask } from './task-tree';
import { createTask } from './task-creation';
import { updateTask } from './task-editing';
import { hostEngine, hostEngineReady } from './testing/engines';
import { useFixtureDatabase } from './testing/pinned-scenario';
import { snapshotDifferences, type Snapshot } from './testing/scenario';
import { UNDO_LIMIT, undoStore } from './undo-store';

const SEQUENCES = Number(process.env['KESTROW_UNDO_SEQUENCES'] ?? 2);
const FIRST_SEED = Number(process.env['KESTROW_UNDO_FIRST_SEED'] ?? 1);
// A step makes up to three entries; the sequence must stay within the undo stack.
const MOST_WRITES = Math.min(UNDO_LIMIT - 2, Number(process.env['KESTROW_UNDO_WRITES'] ?? 20));

/** The migration log is no user data. */
const UNTRACKED_TABLES = new Set(['_migrations']);

function mulberry32(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

interface World {
  rows: Snapshot;
  random(): number;
  pick<T>(items: readonly T[]): T | undefined;
  serial: number;
}

const live = (rows: Row[] | undefined) => (rows ?? []).filter((row) => !(row['deleted_at'] ?? null));
const str = (row: Row | undefined, column: string) => row?.[column] as string;

function standardProjects(world: World): Row[] {
  return live(world.rows['projects']).filter((p) => p['project_type'] === 'standard' && p['status'] === 'active');
}

function standardTasks(world: World): Row[] {
  const projects = new Set(standardProjects(world).map((p) => p['id']));
  return live(world.rows['tasks']).filter((t) => projects.has(t['project_id']) && t['archived'] === 0);
}

function descendantsOf(world: World, id: string): Set<string> {
  const below = new Set<string>([id]);
  for (let grew = true; grew; ) {
    grew = false;
    for (const task of live(world.rows['tasks'])) {
      if (below.has(task['parent_task_id'] as string) && !below.has(task['id'] as string)) {
        below.add(task['id'] as string);
        grew = true;
      }
    }
  }
  return below;
}

type Step = (world: World) => Promise<(UndoEntry | null)[] | null>;

const one = async (write: Promise<{ undoEntry: UndoEntry | null }>) => [(await write).undoEntry];

/** Each step returns the entries it made, or null when the world offers nothing to apply it to. */
const STEPS: Record<string, Step> = {
  async addTask(world) {
    const project = world.pick(standardProjects(world));
    if (!project) return null;
    const parent = world.random() < 0.5 ? world.pick(standardTasks(world).filter((t) => t['project_id'] === project['id'])) : undefined;
    return one(
      createTask({
        title: `Task ${(world.serial += 1)}`,
        project_id: str(project, 'id'),
        parent_task_id: parent ? str(parent, 'id') : null,
        due_date: world.random() < 0.3 ? '2024-03-08' : null,
      }),
    );
  },
  async editTask(world) {
    const task = world.pick(standardTasks(world));
    if (!task) return null;
    const changes =
      world.random() < 0.5
        ? { title: `Renamed ${(world.serial += 1)}` }
        : { energy_level: world.pick(['low', 'medium', 'high'] as const) ?? null, time_estimate: Math.floor(world.random() * 90) };
    return one(updateTask(str(task, 'id'), changes));
  },
  async complete(world) {
    // A recurring task that lost its rule is refused by design.
    const task = world.pick(standardTasks(world).filter((t) => t['state'] === 'active' && (t['task_type'] !== 'recurring' || t['recurrence_rule'])));
    return task ? one(completeTask(str(task, 'id'), 'direct')) : null;
  },
  async reopen(world) {
    const task = world.pick(standardTasks(world).filter((t) => t['state'] === 'completed'));
    return task ? one(uncompleteTask(str(task, 'id'))) : null;
  },
  // Completing a recurring task, then a subtask under its successor that gets tagged.
  async recurringWithSubtask(world) {
    const task = world.pick(standardTasks(world).filter((t) => t['state'] === 'active' && t['task_type'] === 'recurring' && t['recurrence_rule']));
    const tag = world.pick(live(world.rows['tags']));
    if (!task || !tag) return null;
    const completed = await completeTask(str(task, 'id'), 'direct');
    const successorId = completed.undoEntry?.cascadeProbe?.successorId;
    if (!successorId) return [completed.undoEntry];
    const child = await createTask({ title: `Sub ${(world.serial += 1)}`, project_id: str(task, 'project_id'), parent_task_id: successorId });
    const tagged = await applyTagToTask(child.data.id, str(tag, 'id'));
    return [completed.undoEntry, child.undoEntry, tagged.undoEntry];
  },
  async tag(world) {
    const task = world.pick(standardTasks(world));
    const tag = world.pick(live(world.rows['tags']));
    return task && tag ? one(applyTagToTask(str(task, 'id'), str(tag, 'id'))) : null;
  },
  async untag(world) {
    const tasks = new Set(standardTasks(world).map((t) => t['id']));
    const tags = new Set(live(world.rows['tags']).map((t) => t['id']));
    const link = world.pick((world.rows['task_tags'] ?? []).filter((l) => tasks.has(l['task_id']) && tags.has(l['tag_id'])));
    return link ? one(removeTagFromTask(str(link, 'task_id'), str(link, 'tag_id'))) : null;
  },
  async move(world) {
    const task = world.pick(standardTasks(world));
    if (!task) return null;
    const below = descendantsOf(world, str(task, 'id'));
    const parent = world.pick(standardTasks(world).filter((t) => t['project_id'] === task['project_id'] && !below.has(str(t, 'id'))));
    return one(moveTaskToParent(str(task, 'id'), world.random() < 0.3 || !parent ? null : str(parent, 'id')));
  },
  async reorder(world) {
    const task = world.pick(standardTasks(world));
    const sibling = world.pick(
      standardTasks(world).filter((t) => t['id'] !== task?.['id'] && t['project_id'] === task?.['project_id'] && t['parent_task_id'] === task?.['parent_task_id']),
    );
    return task && sibling ? one(reorderTask(str(task, 'id'), str(sibling, 'id'))) : null;
  },
  async block(world) {
    const task = world.pick(standardTasks(world));
    return task ? one(addTextBlocker(str(task, 'id'), `Waiting ${(world.serial += 1)}`)) : null;
  },
  async removeTask(world) {
    const task = world.pick(standardTasks(world));
    return task ? [(await deleteTask(str(task, 'id'))).undoEntry] : null;
  },
  async addProject(world) {
    return one(createProject({ name: `Project ${(world.serial += 1)}` }));
  },
  async removeProject(world) {
    const project = world.pick(standardProjects(world).filter((p) => p['is_inbox'] === 0));
    return project ? one(deleteProject(str(project, 'id'))) : null;
  },
  async addTag(world) {
    return one(createTag(`tag ${(world.serial += 1)}`));
  },
  async renameTag(world) {
    const tag = world.pick(live(world.rows['tags']));
    return tag ? one(renameTag(str(tag, 'id'), `renamed ${(world.serial += 1)}`)) : null;
  },
  async removeTag(world) {
    const tag = world.pick(live(world.rows['tags']));
    return tag ? one(deleteTag(str(tag, 'id'))) : null;
  },
  async addView(world) {
    return one(createSavedView({ name: `View ${(world.serial += 1)}`, filter_json: '{"version":1}' }));
  },
  async renameView(world) {
    const view = world.pick(live(world.rows['saved_views']));
    return view ? one(renameSavedView(str(view, 'id'), `View renamed ${(world.serial += 1)}`)) : null;
  },
  async removeView(world) {
    const view = world.pick(live(world.rows['saved_views']));
    return view ? one(deleteSavedView(str(view, 'id'))) : null;
  },
};

const STEP_NAMES = Object.keys(STEPS);

describe.skipIf(!hostEngineReady)('undo and redo of random write sequences on the host', () => {
  const engine = hostEngine();
  useFixtureDatabase(engine, 'recurrence');

  const read = (): Snapshot => {
    const tables = tableRows(engine.file());
    for (const table of UNTRACKED_TABLES) delete tables[table];
    return tables as Snapshot;
  };

  const seeds = Array.from({ length: SEQUENCES }, (_, i) => FIRST_SEED + i);
  it.each(seeds)('seed %i: undo all gives back the start and redo all the end, row for row at every step', async (seed) => {
    const random = mulberry32(seed);
    const world: World = {
      rows: read(),
      random,
      pick: (items) => (items.length === 0 ? undefined : items[Math.floor(random() * items.length)]),
      serial: 0,
    };
    const store = undoStore;
    store.clear();
    // The database after each entry; null where one step made several entries and only its end is known.
    const states: (Snapshot | null)[] = [world.rows];
    const entries: UndoEntry[] = [];
    const log: string[] = [];
    const writes = 12 + Math.floor(random() * (MOST_WRITES - 11));
    while (entries.length < writes) {
      const name = STEP_NAMES[Math.floor(random() * STEP_NAMES.length)] as string;
      const made = (await STEPS[name]!(world))?.filter((entry) => entry !== null);
      if (!made || made.length === 0) continue;
      for (const entry of made) {
        store.push(entry, { suppressToast: true });
        entries.push(entry);
        states.push(null);
      }
      log.push(`${name}: ${made.map((entry) => entry.label).join(', ')}`);
      world.rows = read();
      states[entries.length] = world.rows;
    }
    const where = (phase: string, index: number) => `seed ${seed}, ${phase} ${index}\n${log.join('\n')}`;

    for (let i = entries.length; i > 0; i -= 1) {
      await undoStore.undo();
      expect(undoStore.redoStack[0]?.id, where('undo failed', i)).toBe(entries[i - 1]?.id);
      const expected = states[i - 1];
      if (expected) expect(snapshotDifferences(expected, read()), where('after undo', i)).toEqual([]);
    }
    for (let i = 1; i <= entries.length; i += 1) {
      await undoStore.redo();
      expect(undoStore.undoStack[0]?.id, where('redo failed', i)).toBe(entries[i - 1]?.id);
      const expected = states[i];
      if (expected) expect(snapshotDifferences(expected, read()), where('after redo', i)).toEqual([]);
    }
  }, 120_000);
});
