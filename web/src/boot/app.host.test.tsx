// The program's own composition, createApp() and the start the boot builds from it, on the
// headless host. Runs under `make test`, which passes KESTROW_COMMAND_RUNNER.
import { existsSync, readdirSync } from 'node:fs';
import path from 'node:path';
import { render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { resetBackupPlatform } from '../backup/platform';
import { installTransport } from '../bridge/invoke';
import { closeDatabaseIfOpen, getDatabase } from '../data';
import { preMigrationBackupName } from '../data/migrations';
import { commandRunnerPath, startCommandRunner, type CommandRunner } from '../data/testing/command-runner';
import { PREFERENCES_NOT_CONNECTED, updatePreference } from '../shell/preferences';
import { createApp } from './app';
import { BootSequence } from './BootSequence';

describe.skipIf(!commandRunnerPath())('the shipped composition', () => {
  let runner: CommandRunner;
  let restoreTransport: () => void = () => {};

  beforeEach(() => {
    runner = startCommandRunner();
    restoreTransport = installTransport(runner);
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    vi.spyOn(console, 'info').mockImplementation(() => {});
  });

  afterEach(async () => {
    resetBackupPlatform();
    // Cleanup between tests: a database already closed is fine.
    await closeDatabaseIfOpen().catch(() => {});
    restoreTransport();
    await runner.stop();
  });

  it("migrates a new file behind a pre-migration copy and saves the shell's preference writes in the row", async () => {
    // Loading the modules connects nothing: a write before the composition is built is refused.
    await expect(updatePreference('sidebar_mode', 'rail')).rejects.toThrow(PREFERENCES_NOT_CONNECTED);

    const app = createApp({ desktop: true });
    const { unmount } = render(<BootSequence app={app} />);
    // A new database asks for the beta's consent once the start has finished.
    await screen.findByRole('heading', { name: 'Before you start the beta' }, { timeout: 60000 });

    const backupsDir = path.join(runner.dataFolder, 'backups');
    expect(existsSync(backupsDir) ? readdirSync(backupsDir) : []).toContain(preMigrationBackupName('0000'));

    await updatePreference('sidebar_mode', 'rail');
    const [row] = await getDatabase().select<{ sidebar_mode: string }>('preferences.select_user_preferences');
    expect(row?.sidebar_mode).toBe('rail');
    // The application's own code, asked for once the migrations were done, composes too.
    await expect(app.loadApplication()).resolves.toBeTypeOf('function');
    unmount();
  }, 90000);
});
