export { parseFilterDocument, savedViewFilterSchema } from './document';
export type {
  Combinator,
  DatePredicate,
  DateType,
  FilterDocument,
  FilterGroup,
  FilterNode,
  Pill,
  PillKind,
  PillNode,
  Polarity,
} from './document';
export { evaluateFilter, toFilterTask } from './evaluate';
export type { EvaluateOptions, ExistingIds, FilterSourceRow, FilterTask } from './evaluate';
export {
  checkFilterName,
  FILTER_NAME_REQUIRED,
  FILTER_NAME_TOO_LONG,
  filterLabel,
  suggestFilterName,
} from './labels';
export type { FilterResolvers } from './labels';
export { collectViewReferences, findViewReferenceProblem } from './references';
export type { ViewReferenceProblem } from './references';
export { getFilterMatches, getPlanningFilterMatches, loadFilterCatalogue } from './matches';
export type { FilterCatalogue, FilterMatchRow, QueryFunction } from './matches';
