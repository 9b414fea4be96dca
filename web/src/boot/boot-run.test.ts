import { beforeEach, describe, expect, it, vi } from 'vitest';
import { BOOT_ERROR_TEXT, DISK_FULL_TEXT, runBoot, type BootDeps } from './boot-run';
import { fakeDeps, fakePlatform, fakeUi, GAP } from './testing';

/** A step that fails the first `times` calls with `error`, then succeeds. */
function failing(times: number, error: unknown, name: string, steps: string[]) {
  let calls = 0;
  return () => {
    steps.push(name);
    calls += 1;
    return calls <= times ? Promise.reject(error) : Promise.resolve(undefined as never);
  };
}

beforeEach(() => {
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

describe('the start-up run', () => {
  it('runs every step in order on a new database and seeds the tutorial once', async () => {
    const { deps, steps } = fakeDeps();
    const { ui, seen } = fakeUi();
    // The application's code starts loading on this word, so it must come before the pause.
    ui.migrated = () => steps.push('told migrated');
    await runBoot(deps, ui);
    expect(steps).toEqual([
      'channel',
      'floor',
      'platform',
      'integrity',
      'open',
      'migrate',
      'told migrated',
      'sleep 200',
      'daily-backup',
      'preferences',
      'panel-width',
      'inbox',
      'consent-rows',
      'drain',
      'seed',
      'seeded',
      'clear-trail',
      'search',
      'diagnostics',
      'time-gap',
    ]);
    expect(seen).toEqual(['phase clear', 'ready']);
    expect(deps.setTimeGap).toHaveBeenCalledWith(GAP);
  });

  it.each([
    ['another channel', () => Promise.resolve('stable'), 'drift stable/beta'],
    ['a refused channel question', () => Promise.reject('Command get_compiled_channel not allowed by ACL'), 'drift Command get_compiled_channel not allowed by ACL/beta'],
  ])('refuses to start against %s', async (_name, getCompiledChannel, shown) => {
    const { deps, steps } = fakeDeps({ getCompiledChannel });
    const { ui, seen } = fakeUi();
    await runBoot(deps, ui);
    expect(seen).toEqual([shown]);
    expect(steps).toEqual([]);
  });

  it('skips the desktop steps in the browser, where a damaged file is a plain failure', async () => {
    const { deps, steps } = fakeDeps({ isDesktop: false });
    deps.initDatabase = failing(1, 'file is not a database', 'open', steps);
    const { ui, seen } = fakeUi();
    await runBoot(deps, ui);
    expect(steps).toEqual(['floor', 'open']);
    expect(seen).toEqual(['phase clear', `error ${BOOT_ERROR_TEXT}`]);
  });

  it('migrates the desktop file behind the platform the attempt installed, the browser database with no copy', async () => {
    const platform = fakePlatform();
    for (const [isDesktop, expected] of [[true, platform], [false, 'none']] as const) {
      const runMigrations = vi.fn(() => Promise.resolve(0));
      const { deps } = fakeDeps({ isDesktop, installBackupPlatform: () => platform, runMigrations });
      await runBoot(deps, fakeUi().ui);
      expect(runMigrations.mock.calls).toEqual([[expected]]);
    }
  });

  it('retries a locked database twice, 500 ms apart, and still seeds the new database', async () => {
    const { deps, steps } = fakeDeps();
    // The first attempt migrates the new file and then meets the lock; the retry finds the
    // migrations recorded.
    let fresh = true;
    deps.isFreshDatabase = () => {
      const answer = fresh;
      fresh = false;
      return answer;
    };
    deps.hydratePreferences = failing(2, 'database is locked', 'preferences', steps);
    const { ui, seen } = fakeUi();
    await runBoot(deps, ui);
    expect(steps.filter((s) => s.startsWith('sleep 500'))).toHaveLength(2);
    expect(steps.filter((s) => s === 'platform')).toHaveLength(3);
    expect(steps.filter((s) => s === 'seed')).toHaveLength(1);
    expect(seen).toEqual(['phase clear', 'ready']);
  });

  it('shows the error screen when the lock outlasts the third attempt', async () => {
    const { deps, steps } = fakeDeps();
    deps.initDatabase = failing(3, 'database is locked', 'open', steps);
    const { ui, seen } = fakeUi();
    await runBoot(deps, ui);
    expect(steps.filter((s) => s === 'open')).toHaveLength(3);
    expect(seen).toEqual(['phase clear', `error ${BOOT_ERROR_TEXT}`]);
  });

  it.each([
    ['SQLite finding the disk full', new Error('database or disk is full'), DISK_FULL_TEXT],
    ['the system finding no space', 'No space left on device (os error 28)', DISK_FULL_TEXT],
    ['a backup refused for low space', { kind: 'disk_space_low', available_bytes: 10, required_bytes: 20 }, DISK_FULL_TEXT],
    ['any other failure', new Error('no such table: tasks'), BOOT_ERROR_TEXT],
  ])('says what stopped the start: %s', async (_name, error, shown) => {
    const { deps, steps } = fakeDeps();
    deps.hydratePreferences = failing(1, error, 'preferences', steps);
    const { ui, seen } = fakeUi();
    await runBoot(deps, ui);
    expect(seen).toEqual(['phase clear', `error ${shown}`]);
  });

  it('treats a quick check that could not run like a lock, not as corruption', async () => {
    const { deps } = fakeDeps();
    let calls = 0;
    deps.detectCorruption = () =>
      Promise.resolve(calls++ === 0 ? { corrupt: false, errors: ['unknown: database is locked'], unknown: true } : { corrupt: false, errors: [] });
    const { ui, seen } = fakeUi();
    await runBoot(deps, ui);
    expect(seen).toEqual(['phase clear', 'ready']);
  });

  it.each([
    ['a corrupt quick check', { detectCorruption: () => Promise.resolve({ corrupt: true, errors: ['page 3', 'page 9'] }) }, 'recovery {"kind":"corruption"} page 3\npage 9'],
    ['a file that will not open', { initDatabase: () => Promise.reject('file is not a database') }, 'recovery {"kind":"corruption"} file is not a database'],
    ['a failed pre-migration backup', { runMigrations: () => Promise.reject(new Error('Pre-migration backup failed — migrations aborted (never migrate without a safety net, §BAK-MIG-02).')) }, 'recovery {"kind":"backup-failure"} Pre-migration backup failed — migrations aborted (never migrate without a safety net, §BAK-MIG-02).'],
    ['a crashed migration', { runMigrations: () => Promise.reject(new Error('Migration 052 failed on statement')) }, 'recovery {"kind":"migration-failure","cause":"migration-crash"} Migration 052 failed on statement'],
  ])('shows the recovery screen for %s', async (_name, overrides, shown) => {
    const { deps } = fakeDeps(overrides as Partial<BootDeps>);
    const { ui, seen } = fakeUi();
    await runBoot(deps, ui);
    expect(seen).toEqual(['phase clear', shown]);
  });

  it('reports a failed repair of an interrupted restore once, however many attempts follow', async () => {
    const platform = fakePlatform({
      getRestoringMarker: () => Promise.resolve('{"safety_backup":"x"}'),
      resumeInterruptedRestore: () => Promise.reject({ kind: 'marker_corrupted' }),
    });
    const { deps, steps } = fakeDeps({ installBackupPlatform: () => platform });
    deps.initDatabase = failing(2, 'database is locked', 'open', steps);
    const report = vi.fn();
    let reported = false;
    deps.reportSelfHealFailureOnce = (error) => {
      if (!reported) report(error);
      reported = true;
    };
    const { ui, seen } = fakeUi();
    await runBoot(deps, ui);
    expect(steps.filter((s) => s === 'pause').length).toBe(3);
    expect(steps.filter((s) => s === 'resume').length).toBe(3);
    expect(report.mock.calls).toEqual([[{ kind: 'marker_corrupted' }]]);
    expect(seen).toEqual(['phase clear', 'ready']);
  });

  it('goes on when the drain, the seed or the search rebuild fail, and clears the trail after the seed', async () => {
    const { deps, steps } = fakeDeps({
      drainPendingExternalUndo: () => Promise.reject(new Error('bad row')),
      seedTutorial: () => Promise.reject(new Error('no project')),
      populateSearchIndex: () => Promise.reject(new Error('no fts')),
    });
    const { ui, seen } = fakeUi();
    await runBoot(deps, ui);
    expect(steps).toContain('clear-trail');
    expect(steps).not.toContain('seeded');
    expect(seen).toEqual(['phase clear', 'ready']);
  });

  it('judges the pending update marker against the running version', async () => {
    const run = async (verdict: 'update-failed' | 'update-succeeded' | 'stale-marker') => {
      const deleted = vi.fn(() => Promise.resolve());
      const platform = fakePlatform({ getPendingMarker: () => Promise.resolve('{}'), deleteMarker: deleted });
      const { deps, steps } = fakeDeps({
        installBackupPlatform: () => platform,
        parseMarker: () => ({ marker_version: 1, backup_filename: 'kestrow-pre-update-v0.3.2-2026-03-03.db', update_version: '0.3.2', created_at: '' }),
        compareMarkerVersion: () => verdict,
      });
      const { ui, seen } = fakeUi();
      await runBoot(deps, ui);
      return { steps, seen, deleted: deleted.mock.calls.length };
    };
    const failed = await run('update-failed');
    expect(failed.seen).toEqual(['phase clear', 'recovery {"kind":"migration-failure","cause":"update-failure"} -']);
    expect(failed.steps).toContain('update_install_failed');
    const succeeded = await run('update-succeeded');
    expect(succeeded.steps).toEqual(expect.arrayContaining(['confirm-update', 'update_install_succeeded']));
    expect((await run('stale-marker')).deleted).toBe(1);
  });

  it('stops on the update-required screen below the minimum version', async () => {
    const { deps, steps } = fakeDeps({ checkVersionFloor: () => Promise.resolve('below-floor') });
    const { ui, seen } = fakeUi();
    await runBoot(deps, ui);
    expect(seen).toEqual(['phase repairing', 'phase blocked']);
    expect(steps).not.toContain('open');
  });
});
