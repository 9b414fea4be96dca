import { query } from '../../data';
import { searchFTS, type TaskSearchHit } from '../../domain/search';

/** The ids a task may not move under: itself and all its undeleted descendants. */
export async function loadExcludedParentIds(taskId: string): Promise<Set<string>> {
  const rows = await query<{ id: string }>('task_detail.with_misc', [taskId]);
  return new Set([taskId, ...rows.map((row) => row.id)]);
}

/** Tasks matching the text that can become the parent: same project, never the task or its subtree. */
export async function searchParentCandidates(
  text: string,
  projectId: string,
  excluded: ReadonlySet<string>,
): Promise<TaskSearchHit[]> {
  const { tasks } = await searchFTS(text);
  return tasks.filter((hit) => hit.extra.project_id === projectId && !excluded.has(hit.id));
}
