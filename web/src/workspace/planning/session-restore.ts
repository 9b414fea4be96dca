/** What a discarded planning session writes back: only the rows the session changed. */
import type { DailyPlanningSnapshot } from '../../domain/planning-snapshot';
import type { UndoEntry } from '../../data';

type SnapshotTask = DailyPlanningSnapshot['tasks'][number];
type SnapshotProject = DailyPlanningSnapshot['projects'][number];

const sameTask = (a: SnapshotTask, b: SnapshotTask) =>
  a.daily_position === b.daily_position && a.is_below_fold === b.is_below_fold && a.flat_position === b.flat_position;

const sameProject = (a: SnapshotProject, b: SnapshotProject) =>
  a.planning_enabled === b.planning_enabled &&
  a.planning_task_count === b.planning_task_count &&
  a.planning_time_allocation === b.planning_time_allocation &&
  a.planning_mode === b.planning_mode;

/**
 * The part of the opening snapshot that differs from the current state. Tasks still on today's
 * list are kept even when unchanged, because the restore takes off the list every task it is
 * not given.
 */
export function changedSinceOpening(opening: DailyPlanningSnapshot, current: DailyPlanningSnapshot): DailyPlanningSnapshot {
  const nowById = new Map(current.tasks.map((task) => [task.id, task]));
  const projectsNow = new Map(current.projects.map((project) => [project.id, project]));
  return {
    tasks: opening.tasks.filter((task) => {
      const now = nowById.get(task.id);
      return now === undefined || !sameTask(task, now) || now.daily_position !== null;
    }),
    projects: opening.projects.filter((project) => {
      const now = projectsNow.get(project.id);
      return now === undefined || !sameProject(project, now);
    }),
    preferences: opening.preferences,
  };
}

export function thresholdsChanged(opening: DailyPlanningSnapshot, current: DailyPlanningSnapshot): boolean {
  return (
    opening.preferences.stretch_count_threshold !== current.preferences.stretch_count_threshold ||
    opening.preferences.stretch_time_threshold !== current.preferences.stretch_time_threshold
  );
}

/**
 * How many of the oldest undo entries to keep: those below the newest entry that was already on
 * the stack at opening. Counting by identity stays right when the stack was full, so that newer
 * entries pushed older ones off its end.
 */
export function entriesToKeep(stack: readonly UndoEntry[], idsAtOpen: ReadonlySet<string>): number {
  const newestKept = stack.findIndex((entry) => idsAtOpen.has(entry.id));
  return newestKept === -1 ? 0 : stack.length - newestKept;
}
