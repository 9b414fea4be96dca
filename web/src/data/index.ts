export { LOCAL_USER_ID, RELEASE_CHANNEL } from './constants';
export {
  batch,
  captureNow,
  closeDatabaseIfOpen,
  executeEach,
  getDatabase,
  getDbConnectionTarget,
  getDbFileName,
  initDatabase,
  mutate,
  NOT_INITIALIZED,
  query,
  replayOperations,
  resolveConnectionProfile,
  systemMutate,
} from './database';
export type { BatchRequest, MutateRequest, MutateResult, PerformResult, Schema } from './database';
export type {
  CascadeProbe,
  Database,
  ExecuteOperationName,
  Identifiers,
  Operation,
  OperationName,
  OperationPair,
  Row,
  SelectOperationName,
  SqlParam,
  ToastClass,
  UndoEntry,
} from './types';
export { uuidv7 } from './uuidv7';
