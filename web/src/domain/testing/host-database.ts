/**
 * A migrated database on the real host for domain tests: the headless command runner as the
 * transport, its data folder in a fresh temporary home. Node only.
 */
import path from 'node:path';
import { closeDatabaseIfOpen, getDbFileName, initDatabase } from '../../data';
import { runMigrations, type MigrationBackupPlatform } from '../../data/migrations';
import { callsInFlight } from '../../data/testing/calls-in-flight';
import { startCommandRunner, type CommandRunner } from '../../data/testing/command-runner';
import { installTransport } from '../../bridge/invoke';

export interface HostDatabase {
  runner: CommandRunner;
  dbFile: string;
  stop(): Promise<void>;
}

export async function startHostDatabase(): Promise<HostDatabase> {
  const runner = startCommandRunner();
  const calls = callsInFlight();
  const restoreTransport = installTransport({ invoke: (command, args) => calls.track(runner.invoke(command, args)) });
  // A new file needs no safety copy; the backup path has its own tests.
  const noCopy: MigrationBackupPlatform = {
    createBackup: async () => ({ success: true, path: '' }),
    listBackups: async () => [],
    cleanupOldBackups: async () => ({ deleted: [] }),
  };
  const warn = console.warn;
  console.warn = () => {};
  try {
    await initDatabase();
    await runMigrations(noCopy);
  } finally {
    console.warn = warn;
  }
  return {
    runner,
    dbFile: path.join(runner.dataFolder, getDbFileName()),
    async stop() {
      await calls.settled();
      // Cleanup between tests: a database already closed by the test is fine.
      await closeDatabaseIfOpen().catch(() => {});
      restoreTransport();
      await runner.stop();
    },
  };
}
