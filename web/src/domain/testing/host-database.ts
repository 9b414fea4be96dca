/**
 * A migrated database on the real host for domain tests: the headless command runner as the
 * transport, its data folder in a fresh temporary home. Node only.
 */
import path from 'node:path';
import { closeDatabaseIfOpen, getDbFileName, initDatabase } from '../../data';
import { runMigrations } from '../../data/migrations';
import { setMigrationBackupHook } from '../../data/migrations/backup';
import { startCommandRunner, type CommandRunner } from '../../data/testing/command-runner';
import { installTransport } from '../../shell/bridge/invoke';

export interface HostDatabase {
  runner: CommandRunner;
  dbFile: string;
  stop(): Promise<void>;
}

export async function startHostDatabase(): Promise<HostDatabase> {
  const runner = startCommandRunner();
  const restoreTransport = installTransport(runner);
  // A new file needs no safety copy; the backup path has its own tests.
  setMigrationBackupHook(() => ({
    createBackup: async () => ({ success: true, path: '' }),
    listBackups: async () => [],
    cleanupOldBackups: async () => ({ deleted: [] }),
  }));
  const warn = console.warn;
  console.warn = () => {};
  try {
    await initDatabase();
    await runMigrations();
  } finally {
    console.warn = warn;
    setMigrationBackupHook(null);
  }
  return {
    runner,
    dbFile: path.join(runner.dataFolder, getDbFileName()),
    async stop() {
      await closeDatabaseIfOpen().catch(() => {});
      restoreTransport();
      await runner.stop();
    },
  };
}
