export {
  PRE_MIGRATION_BACKUP_FAILED,
  preMigrationBackupName,
  setMigrationBackupHook,
  type BackupResult,
  type MigrationBackupPlatform,
  type MigrationBackupProvider,
} from './backup';
export { applyMigrations, isFreshDatabase, MIGRATIONS, MigrationError, runMigrations, type MigrationSource } from './runner';
export { splitStatements } from './statements';
