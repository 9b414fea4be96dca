/** What the planning sheet may change, taken before it opens and written back when it is discarded. */
import { LOCAL_USER_ID, query, systemMutate } from '../data';

export interface DailyPlanningSnapshot {
  tasks: { id: string; daily_position: string | null; is_below_fold: number; flat_position: string | null }[];
  projects: {
    id: string;
    planning_enabled: number;
    planning_task_count: number;
    planning_time_allocation: number | null;
    planning_mode: string;
  }[];
  preferences: { stretch_count_threshold: number; stretch_time_threshold: number };
}

const DEFAULT_THRESHOLDS = { stretch_count_threshold: 5, stretch_time_threshold: 240 };

export async function loadDailyPlanningData(): Promise<DailyPlanningSnapshot> {
  const [tasks, projects, preferences] = await Promise.all([
    query<DailyPlanningSnapshot['tasks'][number]>('daily_planning.select_tasks', [LOCAL_USER_ID]),
    query<DailyPlanningSnapshot['projects'][number]>('daily_planning.select_projects', [LOCAL_USER_ID]),
    query<DailyPlanningSnapshot['preferences']>('daily_planning.select_user_preferences'),
  ]);
  return { tasks, projects, preferences: preferences[0] ?? { ...DEFAULT_THRESHOLDS } };
}

export async function saveDailyPlanning(snapshot: DailyPlanningSnapshot): Promise<void> {
  for (const task of snapshot.tasks) {
    await systemMutate('daily_planning.update_tasks', [task.daily_position, task.is_below_fold, task.flat_position, task.id]);
  }
  const kept = new Set(snapshot.tasks.map((task) => task.id));
  const onToday = await query<{ id: string }>('daily_planning.select_tasks_2', [LOCAL_USER_ID]);
  for (const { id } of onToday) {
    if (!kept.has(id)) await systemMutate('daily_planning.update_tasks_2', [id]);
  }
  for (const project of snapshot.projects) {
    await systemMutate('daily_planning.update_projects', [
      project.planning_enabled,
      project.planning_task_count,
      project.planning_time_allocation,
      project.planning_mode,
      project.id,
    ]);
  }
  await systemMutate('daily_planning.update_user_preferences', [
    snapshot.preferences.stretch_count_threshold,
    snapshot.preferences.stretch_time_threshold,
  ]);
}
