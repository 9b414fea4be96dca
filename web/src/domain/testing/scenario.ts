/**
 * Undo and redo scenarios for domain writes (tests only). A scenario reads the rows it cares
 * about, applies one write, undoes it through the undo store and compares every column of those
 * rows with the state before, redoes it and compares with the state after.
 *
 * `updated_at` is left out of every comparison: each write, replays included, stamps it anew.
 * A row that one side lacks and the other holds soft-deleted counts as absent, since undoing a
 * creation soft-deletes the new row.
 */
import { expect } from 'vitest';
import { LOCAL_USER_ID, query, type Row, type UndoEntry } from '../../data';
import { undoStore } from '../undo-store';

export type Snapshot = Record<string, Row[]>;
export type SnapshotReader = () => Promise<Snapshot>;

/** Columns that identify a row of each table, for matching rows across snapshots. */
const ROW_KEYS: Readonly<Record<string, readonly string[]>> = {
  task_tags: ['task_id', 'tag_id'],
  project_tags: ['project_id', 'tag_id'],
};
const IGNORED_COLUMNS = ['updated_at'];

function rowKey(table: string, row: Row): string {
  const keys = ROW_KEYS[table] ?? (Object.hasOwn(row, 'id') ? ['id'] : null);
  // A table without a key column matches rows by their whole content.
  if (!keys) return JSON.stringify(comparable(row));
  return JSON.stringify(keys.map((key) => row[key]));
}

function comparable(row: Row): Row {
  const copy: Row = {};
  for (const key of Object.keys(row).sort()) if (!IGNORED_COLUMNS.includes(key)) copy[key] = row[key];
  return copy;
}

/**
 * Tag rows of a task that is soft-deleted on that side are left out: inherited tags are written outside
 * the creating entry and stay on the soft-deleted row, where nothing reads them.
 */
function visibleRows(snapshot: Snapshot, table: string): Row[] {
  const rows = snapshot[table] ?? [];
  const tasks = snapshot['tasks'];
  if (table !== 'task_tags' || !tasks) return rows;
  const deleted = new Set(tasks.filter((task) => task['deleted_at'] ?? null).map((task) => task['id']));
  return rows.filter((row) => !deleted.has(row['task_id']));
}

/** Differences between two snapshots, one line each; empty when they hold the same rows. */
export function snapshotDifferences(expected: Snapshot, actual: Snapshot): string[] {
  const differences: string[] = [];
  for (const table of new Set([...Object.keys(expected), ...Object.keys(actual)])) {
    const left = new Map(visibleRows(expected, table).map((row) => [rowKey(table, row), row]));
    const right = new Map(visibleRows(actual, table).map((row) => [rowKey(table, row), row]));
    for (const key of new Set([...left.keys(), ...right.keys()])) {
      const a = left.get(key);
      const b = right.get(key);
      if (a && b) {
        const ca = JSON.stringify(comparable(a));
        const cb = JSON.stringify(comparable(b));
        if (ca !== cb) differences.push(`${table} ${key}: expected ${ca}, got ${cb}`);
      } else if (a && !(a['deleted_at'] ?? null)) {
        differences.push(`${table} ${key}: missing, expected ${JSON.stringify(comparable(a))}`);
      } else if (b && !(b['deleted_at'] ?? null)) {
        differences.push(`${table} ${key}: unexpected ${JSON.stringify(comparable(b))}`);
      }
    }
  }
  return differences;
}

export interface ScenarioOutcome<R> {
  result: R;
  entry: UndoEntry;
  before: Snapshot;
  after: Snapshot;
}

/**
 * Applies a write and checks that undo brings back `before` and redo brings back `after`, twice
 * over. The write must change what the reader sees unless `unchanged` is set.
 */
export async function checkUndoRedo<R extends { undoEntry: UndoEntry | null }>(
  read: SnapshotReader,
  apply: () => Promise<R>,
  options: { unchanged?: boolean } = {},
): Promise<ScenarioOutcome<R>> {
  const store = undoStore;
  store.clear();
  const before = await read();
  const result = await apply();
  const entry = result.undoEntry;
  if (!entry) throw new Error('the write returned no undo entry');
  const after = await read();
  if (!options.unchanged) expect(snapshotDifferences(before, after), 'the write changed nothing').not.toEqual([]);
  store.push(entry, { suppressToast: true });
  for (let round = 1; round <= 2; round += 1) {
    await undoStore.undo();
    expect(undoStore.redoStack[0]?.id, `undo round ${round} kept the entry`).toBe(entry.id);
    expect(snapshotDifferences(before, await read()), `after undo, round ${round}`).toEqual([]);
    await undoStore.redo();
    expect(undoStore.undoStack[0]?.id, `redo round ${round} kept the entry`).toBe(entry.id);
    expect(snapshotDifferences(after, await read()), `after redo, round ${round}`).toEqual([]);
  }
  return { result, entry, before, after };
}

/**
 * The rows of tasks, their tags, the blockers that touch them and the blocker captures that name
 * them, for the given task ids (deleted rows included).
 */
export function taskRows(ids: () => readonly string[]): SnapshotReader {
  return async () => {
    const list = [...new Set(ids())];
    if (list.length === 0) return { tasks: [], task_tags: [], task_blockers: [], blocker_removal_captures: [] };
    return {
      tasks: await query('task_row_restore.select_tasks_by_ids', [LOCAL_USER_ID, ...list]),
      task_tags: await query('task_row_restore.select_task_tags_by_ids', list),
      task_blockers: await query('task_row_restore.select_task_blockers_by_ids', [...list, ...list]),
      blocker_removal_captures: await query('task_row_restore.select_blocker_removal_captures_by_ids', [...list, ...list, ...list]),
    };
  };
}

export interface IdSet {
  add(...ids: (string | null | undefined)[]): void;
  list(): string[];
}

/** Ids the scenario has seen, so later reads cover rows made along the way. */
export function idSet(...initial: string[]): IdSet {
  const seen = new Set<string>(initial);
  return {
    add(...ids) {
      for (const id of ids) if (id) seen.add(id);
    },
    list: () => [...seen],
  };
}
