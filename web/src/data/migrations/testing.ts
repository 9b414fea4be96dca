/**
 * Test support (Node only): the native migrations-tool beside the command runner reads and prepares
 * database files with the same code as the native migration tests, and the hand-written schema
 * snapshot is the oracle for both engines.
 */
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { commandRunnerPath } from '../testing/command-runner';
import type { MigrationBackupPlatform } from './backup';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../../..');
export const fixturesDir = path.join(root, 'tests/fixtures/migrations');
const snapshotFile = path.join(root, 'tests/fixtures/schema/schema.txt');

/** The tool's path, or undefined outside `make test`. */
export function migrationsToolPath(): string | undefined {
  const runner = commandRunnerPath();
  if (!runner) return undefined;
  const tool = path.join(path.dirname(runner), 'migrations-tool');
  return existsSync(tool) ? tool : undefined;
}

function tool(): string {
  const found = migrationsToolPath();
  if (!found) throw new Error('migrations-tool not found beside KESTROW_COMMAND_RUNNER');
  return found;
}

/** Every row of every ordinary table of the file, by table; read beside a host that has it open. */
export function tableRows(dbFile: string): Record<string, Record<string, unknown>[]> {
  const tables: Record<string, Record<string, unknown>[]> = {};
  for (const line of execFileSync(tool(), ['rows', dbFile], { encoding: 'utf8', maxBuffer: 64 << 20 }).split('\n')) {
    if (!line) continue;
    const tab = line.indexOf('\t');
    const table = line.slice(0, tab);
    (tables[table] ??= []).push(JSON.parse(line.slice(tab + 1)) as Record<string, unknown>);
  }
  return tables;
}

/** The schema as the native dump writes it. */
export function dumpSchema(dbFile: string): string {
  return execFileSync(tool(), ['dump', dbFile], { encoding: 'utf8' });
}

/** A new file migrated natively to `level`, then filled with the rows of fixture `level-<n>.sql`. */
export function buildFixtureFile(dbFile: string, level: number): void {
  execFileSync(tool(), ['build', dbFile, String(level), path.join(fixturesDir, `level-${level}.sql`)], {
    encoding: 'utf8',
  });
}

/** A new file migrated natively to `level`, then filled with the given rows. */
export function buildFile(dbFile: string, level: number, rows: string): void {
  const rowsFile = `${dbFile}.rows.sql`;
  writeFileSync(rowsFile, rows);
  execFileSync(tool(), ['build', dbFile, String(level), rowsFile], { encoding: 'utf8' });
  rmSync(rowsFile);
}

/**
 * Runs the queries of an expectation file against dbFile; returns the differences (empty when all
 * match). `keep` drops query blocks for which it returns false.
 */
export function checkExpectations(dbFile: string, expectations: string, keep: (query: string) => boolean = () => true): string {
  const text = readFileSync(path.join(fixturesDir, expectations), 'utf8');
  const blocks = text.split(/^(?=> )/m).filter((block) => !block.startsWith('> ') || keep(block.split('\n')[0] ?? ''));
  const filtered = `${dbFile}.expected`;
  writeFileSync(filtered, blocks.join(''));
  const run = spawnSync(tool(), ['check', dbFile, filtered], { encoding: 'utf8' });
  rmSync(filtered);
  if (run.status === 0) return '';
  return run.stderr || `migrations-tool exited with ${run.status}`;
}

/** The hand-written snapshot; without full-text search its virtual tables are left out. */
export function expectedSchema({ fullText }: { fullText: boolean }): string {
  const blocks = readFileSync(snapshotFile, 'utf8').trimEnd().split('\n\n');
  const kept = fullText ? blocks : blocks.filter((block) => !block.startsWith('virtual table '));
  return `${kept.join('\n\n')}\n`;
}

export interface RecordingPlatform extends MigrationBackupPlatform {
  readonly calls: string[];
}

/** A backup platform that only records what it is asked and answers as told. */
export function recordingPlatform(options: { fail?: boolean; existing?: string[] } = {}): RecordingPlatform {
  const calls: string[] = [];
  return {
    calls,
    async listBackups() {
      calls.push('listBackups');
      return (options.existing ?? []).map((name) => ({ path: `/backups/${name}` }));
    },
    async createBackup(kind, { seq }) {
      calls.push(`createBackup ${kind} ${seq}`);
      return options.fail ? { success: false, error: { kind: 'disk_space_low' } } : { success: true, path: `/backups/${seq}` };
    },
    async cleanupOldBackups(kind, keep) {
      calls.push(`cleanupOldBackups ${kind} ${keep}`);
      return { deleted: [] };
    },
  };
}
