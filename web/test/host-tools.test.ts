import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, describe, expect, it, vi } from 'vitest';
import { checkHostTools } from './host-tools';

const built = mkdtempSync(path.join(tmpdir(), 'kestrow-host-tools-'));
const runnerOnly = mkdtempSync(path.join(tmpdir(), 'kestrow-host-tools-'));
for (const file of [path.join(built, 'command-runner'), path.join(built, 'migrations-tool'), path.join(runnerOnly, 'command-runner')]) writeFileSync(file, '');

afterAll(() => {
  rmSync(built, { recursive: true, force: true });
  rmSync(runnerOnly, { recursive: true, force: true });
});

describe('the host tools check', () => {
  it.each([
    ['no runner, required', {}, 'KESTROW_COMMAND_RUNNER is not set, but the host-backed suites are required'],
    ['a runner that is not there', { KESTROW_COMMAND_RUNNER: path.join(built, 'missing') }, 'is not there'],
    ['a runner without its migrations tool', { KESTROW_COMMAND_RUNNER: path.join(runnerOnly, 'command-runner') }, 'migrations-tool is not there'],
  ])('fails the run with %s', (_name, env, message) => {
    expect(() => checkHostTools({ KESTROW_HOST_SUITES: 'required', ...env })).toThrow(message);
  });

  it('lets a plain run skip the suites with a warning, and passes a built runner', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    expect(() => checkHostTools({})).not.toThrow();
    expect(warn).toHaveBeenCalledWith('KESTROW_COMMAND_RUNNER is not set: the host-backed suites are skipped.');
    expect(() => checkHostTools({ KESTROW_HOST_SUITES: 'required', KESTROW_COMMAND_RUNNER: path.join(built, 'command-runner') })).not.toThrow();
  });
});
