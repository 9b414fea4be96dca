/** What the picker offers: the projects, the routines and the saved views that can feed today. */
import { getPlanningFilterMatches, getPlanningProjects, getPlanningTasksByIds, type PlanningProject, type ProjectSelection } from '../../domain/daily-planning';
import type { Project } from '../../domain/projects';
import { isRoutineStalled } from '../../domain/routines/chain';
import { getSavedViews } from '../../domain/saved-views';

export const DEFAULT_TASK_COUNT = 3;
export const MIN_TASK_COUNT = 1;
export const MAX_TASK_COUNT = 9;

export interface PlanningChoice {
  id: string;
  name: string;
  isRoutine: boolean;
  stalled: boolean;
  includeProgressTask: boolean;
}

export interface FilterChoice {
  id: string;
  name: string;
  matchCount: number;
}

export interface PlanningChoices {
  projects: PlanningChoice[];
  routines: PlanningChoice[];
  filters: FilterChoice[];
  selections: Map<string, ProjectSelection>;
  filterSelections: Map<string, boolean>;
}

type OfferedProject = PlanningProject & Partial<Pick<Project, 'planning_task_count' | 'include_progress_task'>>;

export function clampTaskCount(value: number): number {
  return Math.min(MAX_TASK_COUNT, Math.max(MIN_TASK_COUNT, Math.round(value)));
}

export async function loadPlanningChoices(): Promise<PlanningChoices> {
  const { yourProjects, otherProjects } = await getPlanningProjects();
  const offered: { project: OfferedProject; enabled: boolean }[] = [
    ...yourProjects.map((project) => ({ project, enabled: true })),
    ...otherProjects.map((project) => ({ project, enabled: false })),
  ];
  const routineIds = offered.filter(({ project }) => project.project_type === 'routine').map(({ project }) => project.id);
  const items = await getPlanningTasksByIds(routineIds);
  const selections = new Map<string, ProjectSelection>();
  const projects: PlanningChoice[] = [];
  const routines: PlanningChoice[] = [];
  for (const { project, enabled } of offered) {
    selections.set(project.id, { projectId: project.id, enabled, taskCount: project.planning_task_count ?? DEFAULT_TASK_COUNT });
    const isRoutine = project.project_type === 'routine';
    const chain = items.get(project.id) ?? [];
    const choice = {
      id: project.id,
      name: project.name,
      isRoutine,
      stalled: isRoutine && (chain.length === 0 || isRoutineStalled(chain)),
      includeProgressTask: project.include_progress_task === 1,
    };
    (isRoutine ? routines : projects).push(choice);
  }
  const views = (await getSavedViews()).filter((view) => view.available_in_daily_planning === 1);
  const { matchesByFilter } = await getPlanningFilterMatches(views.map((view) => view.id));
  const filters = views
    .map((view) => ({ id: view.id, name: view.name, matchCount: matchesByFilter.get(view.id)?.length ?? 0, selected: view.daily_planning_selected === 1 }))
    .filter((view) => view.matchCount > 0);
  return {
    projects,
    routines,
    filters: filters.map(({ id, name, matchCount }) => ({ id, name, matchCount })),
    selections,
    filterSelections: new Map(filters.map((view) => [view.id, view.selected])),
  };
}
