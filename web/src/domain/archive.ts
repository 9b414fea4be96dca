/**
 * The archive: finished tasks leave the everyday lists once a day, after the days the user set,
 * and come back one at a time (or a task's archived descendants with it) on request.
 */
import { z } from 'zod';
import { getDatabase, mutate, query, systemMutate, type Operation, type Row, type SqlParam, type UndoEntry } from '../data';
import { restoreCascadeBlockerOps } from './blocker-cascade';
import type { Task } from './task-record';

/** The six columns an archive restore changes, as they were before it. */
interface ArchiveSnapshot extends Row {
  id: string;
  archived: number;
  state: string | null;
  completion_logged_at: string | null;
  resolved_date: string | null;
  is_next_action: number;
}

export type ArchivedTaskRow = Task & { isGhost: boolean };

export async function runAutoArchive(): Promise<number> {
  const [prefs] = await query<{ archive_after_days: number; last_archive_run: string | null }>(
    'archive.select_user_preferences',
  );
  if (!prefs) return 0;
  const [clock] = await query<{ today: string | null }>('archive.select_misc');
  const today = clock?.today;
  if (!today || today === prefs.last_archive_run) return 0;
  const [counted] = await query<{ count: number }>('archive.select_tasks_4', [prefs.archive_after_days]);
  await systemMutate('archive.update_tasks_4', [prefs.archive_after_days]);
  await systemMutate('archive.update_user_preferences', [today]);
  return counted ? Number(counted.count) : 0;
}

function snapshotRestore(row: ArchiveSnapshot): Operation {
  return {
    operationId: 'archive.update_tasks_6',
    params: [row.archived, row.state, row.completion_logged_at, row.resolved_date, row.is_next_action, row.id] as SqlParam[],
  };
}

export async function unarchiveTask(taskId: string): Promise<{ data: undefined; undoEntry: UndoEntry | null }> {
  const [task] = await query<{ project_type: string; archived: number }>('archive.select_tasks_2', [taskId]);
  if (!task) throw new Error(`unarchiveTask: task ${taskId} not found or deleted`);
  if (task.project_type === 'routine') throw new Error('unarchiveTask: routine tasks never archive (§HELPER-ARCHIVE-05)');
  // Restoring resets the lifecycle, so a task that is not archived is left exactly as it is.
  if (task.archived !== 1) return { data: undefined, undoEntry: null };
  const [snapshot] = await query<ArchiveSnapshot>('archive.select_tasks_3', [taskId]);
  if (!snapshot) throw new Error(`unarchiveTask: task ${taskId} not found or deleted`);
  const { undoEntry } = await mutate({
    schema: z.object({ id: z.uuid() }),
    data: { id: taskId },
    label: 'Restore task',
    entityType: 'task',
    entityId: taskId,
    toastClass: 'edit',
    async perform(_checked, db) {
      const blockers = await restoreCascadeBlockerOps(taskId);
      await blockers.performRestore(db);
      await db.execute('archive.update_tasks_2', [taskId]);
      return {
        result: undefined,
        reverseOps: [...blockers.reverseOps, snapshotRestore(snapshot)],
        forwardOps: [...blockers.forwardOps, { operationId: 'archive.update_tasks_7', params: [taskId] }],
      };
    },
  });
  return { data: undefined, undoEntry };
}

/**
 * Restores the archived descendants of a task and returns the operations that undo and redo it;
 * the caller adds them to the entry of the change that offered it.
 */
export async function applyCascadeRestoreToDescendants(
  taskId: string,
): Promise<{ reverseOps: Operation[]; forwardOps: Operation[] }> {
  const descendants = await query<ArchiveSnapshot>('archive.with_misc_2', [taskId]);
  const reverseOps: Operation[] = [];
  const forwardOps: Operation[] = [];
  for (const row of descendants) {
    const blockers = await restoreCascadeBlockerOps(row.id);
    await blockers.performRestore(getDatabase());
    await systemMutate('archive.update_tasks_3', [row.id]);
    forwardOps.push(...blockers.forwardOps, { operationId: 'archive.update_tasks_7', params: [row.id] });
    reverseOps.push(...blockers.reverseOps, snapshotRestore(row));
  }
  return { reverseOps, forwardOps };
}

export async function getArchivedTasksWithGhosts(projectId: string): Promise<ArchivedTaskRow[]> {
  const rows = await query<Task & { is_ghost: number }>('archive.with_misc_3', [projectId]);
  return rows.map(({ is_ghost, ...row }) => ({ ...(row as Task), isGhost: is_ghost === 1 }));
}

export async function hasArchivedTasks(projectId: string): Promise<boolean> {
  return (await query('archive.select_tasks_5', [projectId])).length > 0;
}
