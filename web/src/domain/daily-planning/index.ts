export { belowFoldFlagsWritten, belowFoldOp, readOpenDailyList, readStretchThresholds, recomputeBelowFold } from './below-fold';
export { formatEstimate } from './estimate';
export {
  applyDailyPlan,
  dailyKeyOp,
  getPlanningNextActions,
  getPlanningProjects,
  getPlanningTasksByIds,
  updatePlanningProject,
} from './planning';
export type { FilterSelection, PlanningProject, PlanningSettings, ProjectSelection } from './planning';
export { computeStretchCutoff, DEFAULT_STRETCH_THRESHOLDS } from './stretch';
export type { StretchRow, StretchThresholds } from './stretch';
export { getPlanningFilterMatches } from '../filters';
