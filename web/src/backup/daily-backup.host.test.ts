// The daily backup on the real host's backup commands, through the headless command runner.
import { existsSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { commandRunnerPath } from '../data/testing/command-runner';
import { startMigratedHost, type MigratedHost } from './testing/migrated-host';
import { ensureUserPreferencesRow, loadUserPreferences, updateUserPreferences } from '../services/preferences';
import { useToastStore } from '../shell/notices/toast-store';
import { buildBackupFilename, describeBackup } from './names';
import { ESCALATION_MESSAGE, markSkipNextAutoBackup, runDailyAutoBackup, SKIP_NEXT_AUTO_BACKUP_KEY } from './daily-backup';
import { getBackupPlatform, initBackupPlatform } from './platform';

describe.skipIf(!commandRunnerPath())('the daily automatic backup on the desktop host', () => {
  let host: MigratedHost;
  const now = new Date();
  const todaysName = buildBackupFilename(describeBackup('auto', {}, now)) ?? '';
  const strayTmp = () => path.join(host.backupsDir, `${todaysName}.tmp`);
  const autoFiles = () => readdirSync(host.backupsDir).filter((name) => name.startsWith('kestrow-auto-'));

  beforeEach(async () => {
    host = await startMigratedHost();
    await ensureUserPreferencesRow();
    sessionStorage.clear();
    useToastStore.setState({ current: null, queue: [] });
    vi.spyOn(console, 'warn').mockImplementation(() => {});
  });

  afterEach(async () => {
    await host.stop();
  });

  it('makes the first copy of the day, then sweeps only when asked or when a copy was due', async () => {
    await runDailyAutoBackup(now, { retention: 'always' });
    expect(autoFiles()).toEqual([todaysName]);
    const prefs = await loadUserPreferences();
    expect(prefs?.last_backup_at).toBe(now.toISOString());
    expect(prefs?.consecutive_backup_failures).toBe(0);

    // A stray copy file shows whether the sweep ran: the sweep removes it.
    writeFileSync(strayTmp(), '');
    await runDailyAutoBackup(now, { retention: 'onlyWhenDue' });
    expect(existsSync(strayTmp())).toBe(true);
    await runDailyAutoBackup(now, { retention: 'always' });
    expect(existsSync(strayTmp())).toBe(false);
  });

  it('keeps the newest seven automatic copies', async () => {
    for (let day = 1; day <= 9; day++) writeFileSync(path.join(host.backupsDir, `kestrow-auto-2020-01-0${day}.db`), '');
    await runDailyAutoBackup(now, { retention: 'always' });
    expect(autoFiles()).toHaveLength(7);
    expect(autoFiles()).toContain(todaysName);
  });

  it('keeps the morning copy when an emptied database asks for the day\u2019s copy again', async () => {
    await runDailyAutoBackup(now, { retention: 'always' });
    const morning = readFileSync(path.join(host.backupsDir, todaysName));
    // A new settings row, as after deleting all data, knows of no backup.
    await updateUserPreferences({ last_backup_at: null, display_name: 'changed since the copy' });
    await runDailyAutoBackup(now, { retention: 'always' });
    expect(readFileSync(path.join(host.backupsDir, todaysName)).equals(morning)).toBe(true);
    expect((await loadUserPreferences())?.last_backup_at).toBe(now.toISOString());
  });

  it('skips one run after the skip mark, and only one', async () => {
    markSkipNextAutoBackup();
    await runDailyAutoBackup(now, { retention: 'always' });
    expect(existsSync(host.backupsDir) ? autoFiles() : []).toEqual([]);
    expect(sessionStorage.getItem(SKIP_NEXT_AUTO_BACKUP_KEY)).toBeNull();
    await runDailyAutoBackup(now, { retention: 'always' });
    expect(autoFiles()).toEqual([todaysName]);
  });

  it('counts failed copies and warns from the third in a row', async () => {
    const platform = getBackupPlatform();
    initBackupPlatform({
      ...platform,
      createBackup: () => Promise.resolve({ success: false, error: { kind: 'disk_space_low' } }),
    });
    const toast = () => useToastStore.getState().current?.message ?? null;
    for (const expected of [null, null, ESCALATION_MESSAGE]) {
      await runDailyAutoBackup(now, { retention: 'onlyWhenDue' });
      expect(toast()).toBe(expected);
    }
    const prefs = await loadUserPreferences();
    expect(prefs?.consecutive_backup_failures).toBe(3);
    expect(prefs?.last_backup_at).toBeNull();
    expect(useToastStore.getState().current?.action?.label).toBe('Run a check');
  });
});
