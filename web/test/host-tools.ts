import { existsSync } from 'node:fs';
import path from 'node:path';

/**
 * A developer's plain `vitest` may name no command runner, and the host-backed suites then skip.
 * `make test` requires them (KESTROW_HOST_SUITES=required): a runner that is not named, or a named
 * one or its migrations tool that is not there, fails the run, so a missing build never passes as
 * a green run of the suites it would have run.
 */
export function checkHostTools(env: Readonly<Record<string, string | undefined>>): void {
  const runner = env['KESTROW_COMMAND_RUNNER'];
  if (!runner) {
    if (env['KESTROW_HOST_SUITES'] === 'required') {
      throw new Error('KESTROW_COMMAND_RUNNER is not set, but the host-backed suites are required');
    }
    console.warn('KESTROW_COMMAND_RUNNER is not set: the host-backed suites are skipped.');
    return;
  }
  for (const file of [runner, path.join(path.dirname(runner), 'migrations-tool')]) {
    if (!existsSync(file)) throw new Error(`${file} is not there; build it (make build) before the host-backed suites run`);
  }
}

export default function setup(): void {
  checkHostTools(process.env);
}
