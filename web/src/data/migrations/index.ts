export {
  PRE_MIGRATION_BACKUP_FAILED,
  preMigrationBackupName,
  type BackupResult,
  type MigrationBackupPlatform,
  type PreMigrationBackup,
} from './backup';
export { applyMigrations, isFreshDatabase, MIGRATIONS, MigrationError, runMigrations, type MigrationSource } from './runner';
export { splitStatements } from './statements';
