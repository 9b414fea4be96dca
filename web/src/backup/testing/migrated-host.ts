/**
 * A live database on the headless host for interface tests: the runner started, its transport in
 * place, the desktop backup platform installed and the file brought to the whole schema.
 */
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { getBackupPlatform, initBackupPlatform, resetBackupPlatform } from '../platform';
import { installTransport } from '../../bridge/invoke';
import { closeDatabaseIfOpen, getDbFileName, initDatabase } from '../../data/database';
import { runMigrations } from '../../data/migrations';
import type { Database } from '../../data/types';
import { startCommandRunner, type CommandRunner } from '../../data/testing/command-runner';

export interface MigratedHost {
  runner: CommandRunner;
  db: Database;
  dbFile: string;
  backupsDir: string;
  stop(): Promise<void>;
}

/** `prepare` may lay a file down before the host opens it. */
export async function startMigratedHost(prepare?: (dbFile: string) => void): Promise<MigratedHost> {
  const runner = startCommandRunner();
  const restoreTransport = installTransport(runner);
  mkdirSync(runner.dataFolder, { recursive: true });
  const dbFile = path.join(runner.dataFolder, getDbFileName());
  prepare?.(dbFile);
  initBackupPlatform();
  const db = await initDatabase();
  await runMigrations(getBackupPlatform());
  return {
    runner,
    db,
    dbFile,
    backupsDir: path.join(runner.dataFolder, 'backups'),
    async stop() {
      resetBackupPlatform();
      // Cleanup between tests: a database already closed by the test is fine.
      await closeDatabaseIfOpen().catch(() => {});
      restoreTransport();
      await runner.stop();
    },
  };
}
