/**
 * Snapshot readers for the organisation scenarios (tests only): the rows of the given tags,
 * views, projects, domains and tasks, and the link rows of those tags, removed rows included.
 */
import { LOCAL_USER_ID, query, type Row } from '../../data';
import type { Snapshot, SnapshotReader } from './scenario';

export interface OrganisationIds {
  tags?: readonly string[];
  views?: readonly string[];
  projects?: readonly string[];
  domains?: readonly string[];
  tasks?: readonly string[];
}

async function each(ids: readonly string[] | undefined, read: (id: string) => Promise<Row[]>): Promise<Row[]> {
  const rows: Row[] = [];
  for (const id of ids ?? []) rows.push(...(await read(id)));
  return rows;
}

/** `ids` is called at every read, so rows made along the way are covered once they are named. */
export function organisationRows(ids: () => OrganisationIds): SnapshotReader {
  return async (): Promise<Snapshot> => {
    const named = ids();
    const tasks = named.tasks ?? [];
    return {
      tags: await each(named.tags, (id) => query('tags.select_tags_4', [id])),
      task_tags: await each(named.tags, (id) => query('tag_junction_restore.select_by_table_tag', [id], { table: 'task_tags' })),
      project_tags: await each(named.tags, (id) =>
        query('tag_junction_restore.select_by_table_tag', [id], { table: 'project_tags' }),
      ),
      saved_views: await each(named.views, (id) => query('saved_views.select_saved_views', [id])),
      projects: await each(named.projects, (id) => query('projects.select_projects', [id])),
      domains: await each(named.domains, (id) => query('domains.select_domains_4', [id])),
      tasks: tasks.length === 0 ? [] : await query('task_row_restore.select_tasks_by_ids', [LOCAL_USER_ID, ...tasks]),
    };
  };
}
