export { LOCAL_USER_ID, RELEASE_CHANNEL } from './constants';
export {
  batch,
  captureNow,
  closeDatabaseIfOpen,
  getDatabase,
  getDbConnectionTarget,
  getDbFileName,
  initDatabase,
  mutate,
  NOT_INITIALIZED,
  query,
  resolveConnectionProfile,
  systemMutate,
} from './database';
export type { BatchRequest, MutateRequest, MutateResult, PerformResult, Schema } from './database';
export type { CascadeProbe, Database, Identifiers, Operation, Row, SqlParam, ToastClass, UndoEntry } from './types';
export { uuidv7 } from './uuidv7';
