/**
 * Reads a database file beside the running host with the native migrations-tool, for the few
 * columns no registered operation returns. Node only.
 */
import { spawnSync } from 'node:child_process';
import { rmSync, writeFileSync } from 'node:fs';
import { migrationsToolPath } from '../../data/migrations/testing';

/** The differences between the rows of `sql` ("a|b", NULL as "NULL") and `expected`; '' when equal. */
export function checkFileRows(dbFile: string, sql: string, expected: readonly string[]): string {
  const tool = migrationsToolPath();
  if (!tool) throw new Error('migrations-tool not found beside KESTROW_COMMAND_RUNNER');
  const expectations = `${dbFile}.expected`;
  writeFileSync(expectations, `> ${sql}\n${expected.map((row) => `${row}\n`).join('')}`);
  const run = spawnSync(tool, ['check', dbFile, expectations], { encoding: 'utf8' });
  rmSync(expectations);
  return run.status === 0 ? '' : run.stderr || `migrations-tool exited with ${run.status}`;
}
