/**
 * The two databases domain scenarios run on (Node only): the real host through the headless
 * command runner (FTS5 included), and the browser-only in-memory engine. Each `open` gives a
 * fresh, fully migrated database holding the rows of a fixture file, installed as the page's
 * open database.
 */
import { execFileSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Database as EngineDatabase, SqlJsStatic } from 'sql.js';
import { vi } from 'vitest';
import { installTransport, invoke } from '../../bridge/invoke';
import { closeDatabaseIfOpen, initDatabase, type Database } from '../../data';
import { desktopDatabase } from '../../data/database';
import { browserOnlyTransport } from '../../data/browser-db/transport';
import { createWebDatabase, useEngineLoader } from '../../data/browser-db/web-database';
import { runMigrations } from '../../data/migrations';
import { migrationsToolPath } from '../../data/migrations/testing';
import { callsInFlight } from '../../data/testing/calls-in-flight';
import { commandRunnerPath, startCommandRunner, type CommandRunner } from '../../data/testing/command-runner';
import { nodeEngine } from '../../data/testing/node-engine';

const fixturesDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../../../tests/fixtures/domain');

export function fixtureFile(name: string): string {
  return path.join(fixturesDir, `${name}.sql`);
}

export interface ScenarioEngine {
  readonly name: 'host' | 'browser';
  readonly hasSearch: boolean;
  /** Starts the engine's process or module state; once per test file. */
  start(): Promise<void>;
  /** A fresh migrated database with the fixture's rows, installed as the open database. */
  open(fixture?: string): Promise<Database>;
  stop(): Promise<void>;
}

export const hostEngineReady = Boolean(commandRunnerPath() && migrationsToolPath());

/** The host: one runner per file, one new database file per `open`. */
export function hostEngine(): ScenarioEngine & { file(): string } {
  let runner: CommandRunner | null = null;
  let restoreTransport: () => void = () => {};
  let count = 0;
  const calls = callsInFlight();
  return {
    name: 'host',
    hasSearch: true,
    /** The file of the latest `open`, for reading what no registered operation returns. */
    file() {
      if (!runner) throw new Error('host engine not started');
      return path.join(runner.dataFolder, `scenario-${count}.db`);
    },
    async start() {
      const started = startCommandRunner();
      runner = started;
      mkdirSync(started.dataFolder, { recursive: true });
      restoreTransport = installTransport({ invoke: (command, args) => calls.track(started.invoke(command, args)) });
    },
    async open(fixture = 'base') {
      if (!runner) throw new Error('host engine not started');
      await calls.settled();
      // Cleanup between tests: a database already closed by the test is fine.
      await closeDatabaseIfOpen().catch(() => {});
      count += 1;
      const fileName = `scenario-${count}.db`;
      // Migrating natively takes a while; each fixture is built once and copied.
      const template = path.join(runner.dataFolder, `template-${fixture}.db`);
      if (!existsSync(template)) {
        execFileSync(migrationsToolPath() as string, ['build', template, '70', fixtureFile(fixture)], { encoding: 'utf8' });
      }
      copyFileSync(template, path.join(runner.dataFolder, fileName));
      const target = `sqlite:${fileName}`;
      await invoke('load_database', { connectionTarget: target });
      const handle = desktopDatabase(target);
      return initDatabase(handle);
    },
    async stop() {
      await calls.settled();
      // Cleanup between tests: a database already closed by the test is fine.
      await closeDatabaseIfOpen().catch(() => {});
      restoreTransport();
      await runner?.stop();
      runner = null;
    },
  };
}

/**
 * The browser-only engine; fixture rows go straight into the in-memory database. The migrations
 * run once per file; later databases start from a copy of the migrated one.
 */
export function browserEngine(): ScenarioEngine {
  let engineDb: EngineDatabase | null = null;
  let migrated: Uint8Array | null = null;
  let restoreLoader: () => void = () => {};
  let restoreTransport: () => void = () => {};
  // Keeps the engine's database at hand so fixture rows need no registered operation.
  const capturing = async (): Promise<SqlJsStatic> => {
    const engine = await nodeEngine();
    const keep = (db: EngineDatabase) => {
      engineDb = db;
    };
    class Captured extends engine.Database {
      constructor() {
        super(migrated ?? undefined);
        keep(this);
      }
    }
    return { ...engine, Database: Captured } as SqlJsStatic;
  };
  return {
    name: 'browser',
    hasSearch: false,
    async start() {
      // A plain setter whose name only looks like a React hook's.
      // eslint-disable-next-line react-hooks/rules-of-hooks
      restoreLoader = useEngineLoader(capturing);
      restoreTransport = installTransport(browserOnlyTransport);
    },
    async open(fixture = 'base') {
      // Cleanup between tests: a database already closed by the test is fine.
      await closeDatabaseIfOpen().catch(() => {});
      const handle = await initDatabase(await createWebDatabase());
      if (migrated) {
        // Connection settings are not part of the file.
        engineDb?.exec('PRAGMA foreign_keys = ON');
      } else {
        const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
        try {
          await runMigrations('none');
        } finally {
          warn.mockRestore();
        }
        migrated = engineDb?.export() ?? null;
        engineDb?.exec('PRAGMA foreign_keys = ON');
      }
      engineDb?.exec(readFileSync(fixtureFile(fixture), 'utf8'));
      return handle;
    },
    async stop() {
      // Cleanup between tests: a database already closed by the test is fine.
      await closeDatabaseIfOpen().catch(() => {});
      restoreTransport();
      restoreLoader();
    },
  };
}

/** The engines a scenario suite runs on: the host when the runner is there, and the browser engine. */
export function scenarioEngines(options: { needsSearch?: boolean } = {}): ScenarioEngine[] {
  const engines: ScenarioEngine[] = [];
  if (hostEngineReady) engines.push(hostEngine());
  if (!options.needsSearch) engines.push(browserEngine());
  return engines;
}

/** Scenario suites start processes and build databases; a loaded machine needs more than the default. */
export const SCENARIO_TIMEOUT = 60_000;
