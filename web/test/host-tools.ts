import { existsSync } from 'node:fs';
import path from 'node:path';

/**
 * `make test` names the command runner; the host-backed suites skip only when nothing is named
 * (vitest run by hand). A named runner, or its migrations tool, that is not there fails the run:
 * a missing build must not pass as a green run of the suites it would have run.
 */
export default function checkHostTools(): void {
  const runner = process.env['KESTROW_COMMAND_RUNNER'];
  if (!runner) {
    console.warn('KESTROW_COMMAND_RUNNER is not set: the host-backed suites are skipped.');
    return;
  }
  for (const file of [runner, path.join(path.dirname(runner), 'migrations-tool')]) {
    if (!existsSync(file)) throw new Error(`${file} is not there; build it (make build) before the host-backed suites run`);
  }
}
