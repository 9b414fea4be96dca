/**
 * Undo entries the AI tool server leaves in the file, on the real host: an entry that names the
 * operations the interface itself no longer calls is taken onto the stack and undone like any other.
 */
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { getDatabase, LOCAL_USER_ID, query, type Operation } from '../data';
import { buildFile, tableRows } from '../data/migrations/testing';
import { commandRunnerPath } from '../data/testing/command-runner';
import { startMigratedHost, type MigratedHost } from '../backup/testing/migrated-host';
import { undoStore } from '../domain/undo-store';
import { drainFrom } from './sync-poll';

const reverseOps: Operation[] = [
  {
    operationId: 'column_config.update_view_column_configs',
    params: ['["title"]', '["tags"]', 'cfg-global'],
    identifiers: { set_clause: 'column_order,hidden_columns' },
  },
  { operationId: 'column_config.insert_into_view_column_configs', params: ['cfg-tags', LOCAL_USER_ID, 'tags', 'all', '["name"]', '[]'] },
  { operationId: 'recurrence.delete_from_task_tags', params: ['succ'] },
  { operationId: 'recurrence.delete_from_tasks', params: ['succ'] },
  { operationId: 'recurrence.delete_from_task_tags_2', params: ['succ'] },
  { operationId: 'recurrence.delete_from_tasks_2', params: ['succ'] },
];

const task = (id: string, parent: string | null, type: string, key: string) =>
  `('${id}', '${LOCAL_USER_ID}', 'p', ${parent === null ? 'NULL' : `'${parent}'`}, '${id}', 'active', '${type}', '${key}', '${key}', '2026-03-03 09:00:00')`;

const rows = `
INSERT INTO projects (id, user_id, name, position, project_type) VALUES ('p', '${LOCAL_USER_ID}', 'Garden', 'a0', 'standard');
INSERT INTO tasks (id, user_id, project_id, parent_task_id, title, state, task_type, tree_position, flat_position, created_at) VALUES
  ${task('done', null, 'one_off', 'a0')}, ${task('succ', null, 'recurring', 'a1')}, ${task('child', 'succ', 'one_off', 'a0')},
  ${task('grandchild', 'child', 'one_off', 'a0')};
INSERT INTO tags (id, user_id, name, position) VALUES ('tag', '${LOCAL_USER_ID}', 'weekly', 'a0');
INSERT INTO task_tags (task_id, tag_id) VALUES ('succ', 'tag'), ('child', 'tag'), ('grandchild', 'tag'), ('done', 'tag');
INSERT INTO view_column_configs (id, user_id, entity_type, entity_id, column_order, hidden_columns)
  VALUES ('cfg-global', '${LOCAL_USER_ID}', 'global', 'tasks', '["name"]', '[]');
INSERT INTO pending_external_undo (id, entry_type, label, reverse_ops, forward_ops, toast_class, entity_type, entity_id, created_at)
  VALUES ('ext-1', 'single', 'Completed Water plants', '${JSON.stringify(reverseOps)}', '[]', 'edit', 'task', 'done', '2026-03-03 09:05:07');
`;

describe.runIf(commandRunnerPath())('an undo entry of the AI tool server on the host', () => {
  let host: MigratedHost;

  beforeAll(async () => {
    host = await startMigratedHost((dbFile) => buildFile(dbFile, 70, rows));
  }, 60_000);

  afterAll(async () => {
    await host.stop();
  });

  it('finds the reads kept beside the operations the interface calls', async () => {
    expect(await query('column_config.select_view_column_configs_2', [LOCAL_USER_ID, 'global', 'tasks'])).toEqual([{ id: 'cfg-global' }]);
    expect(await query('tasks.select_tasks_4', ['p'])).toEqual([{ max_position: 'a1' }]);
    expect(await query('tasks.select_tasks_5', ['p'])).toEqual([{ id: 'succ', chain_id: null }]);
  });

  it('is undone through the operations it names, the ones the interface no longer calls included', async () => {
    undoStore.clear();
    expect(await drainFrom(getDatabase(), true)).toEqual({ drainedCount: 1 });
    await undoStore.undo('ext-1');
    expect(undoStore.redoStack.map((entry) => entry.id)).toEqual(['ext-1']);
    const file = tableRows(host.dbFile);
    expect(file['tasks']?.map((row) => row['id'])).toEqual(['done']);
    expect(file['task_tags']?.map((row) => row['task_id'])).toEqual(['done']);
    const configs = (file['view_column_configs'] ?? []).map(({ id, entity_type, column_order, hidden_columns }) => ({
      id,
      entity_type,
      column_order,
      hidden_columns,
    }));
    expect(configs).toEqual([
      { id: 'cfg-global', entity_type: 'global', column_order: '["title"]', hidden_columns: '["tags"]' },
      { id: 'cfg-tags', entity_type: 'tags', column_order: '["name"]', hidden_columns: '[]' },
    ]);
    expect(file['pending_external_undo'] ?? []).toEqual([]);
  });

});
