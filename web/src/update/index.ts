export { buildMarker, compareMarkerVersion, parseMarker, type MarkerVerdict, type ParsedMarker } from './markers';
export { isVersionGreater, parseVersion } from './versions';
export type { UpdateCheckResult, UpdateRecord } from './update-results';
export { applyUpdateResult, useUpdateStore, type UpdateState } from './update-store';
export {
  confirmUpdateSuccess,
  prepareForUpdate,
  readUpdateFloor,
  runUpdateCheck,
  UPDATE_CYCLE_INTERVAL_MS,
} from './update-cycle';
