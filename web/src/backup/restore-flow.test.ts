import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installTransport } from '../bridge/invoke';
import { confirmWithNativeDialog } from './confirm-dialog';
import { onBackupEvent } from './events';
import type { BackupPlatform } from './platform';
import {
  canCancelRestoreAtStage,
  restoreErrorKindOf,
  restoreErrorMessage,
  ROLLBACK_FAILED_MESSAGE,
  runRestore,
  runStartFresh,
  type RestoreStage,
} from './restore-flow';

/** A platform whose calls are recorded in order; each test overrides what it needs. */
function fakePlatform(overrides: Partial<BackupPlatform> = {}) {
  const calls: string[] = [];
  const record =
    <A extends unknown[], R>(name: string, body: (...args: A) => Promise<R>) =>
    (...args: A) => {
      calls.push(`${name}(${args.map((a) => JSON.stringify(a)).join(',')})`);
      return body(...args);
    };
  const base: Partial<BackupPlatform> = {
    createBackup: () => Promise.resolve({ success: true, path: '/b/kestrow-pre-restore-2026-01-01-101010.db' }),
    verifyRestoreSource: () => Promise.resolve({ ok: true }),
    restoreBackup: () => Promise.resolve({ success: true }),
    cleanupOldBackups: () => Promise.resolve({ deleted: [] }),
    startFresh: () => Promise.resolve({ preservedPath: '/d/kestrow.db.damaged' }),
    ...overrides,
  };
  const platform = Object.fromEntries(
    Object.entries(base).map(([name, body]) => [name, record(name, body as (...args: unknown[]) => Promise<unknown>)]),
  ) as unknown as BackupPlatform;
  return { platform, calls };
}

const events: string[] = [];
let stop = () => {};
beforeEach(() => {
  events.length = 0;
  stop = onBackupEvent((e) => events.push(e.kind));
});
afterEach(() => stop());

describe('runRestore', () => {
  it('runs the four stages behind a safety backup and sweeps the pre-restore copies', async () => {
    const { platform, calls } = fakePlatform();
    const stages: RestoreStage[] = [];
    const closeLiveDb = vi.fn(() => Promise.resolve());
    const outcome = await runRestore('/b/kestrow-auto-2026-01-01.db', {
      platform,
      onStage: (s) => stages.push(s),
      closeLiveDb,
      knownMigrations: ['0001_init'],
      confirmationToken: 'tok',
    });
    expect(outcome).toEqual({ success: true });
    expect(stages).toEqual([1, 2, 3, 4]);
    expect(closeLiveDb).toHaveBeenCalledOnce();
    expect(calls).toEqual([
      'createBackup("pre-restore")',
      'verifyRestoreSource("/b/kestrow-auto-2026-01-01.db",["0001_init"],false)',
      'restoreBackup("/b/kestrow-auto-2026-01-01.db","/b/kestrow-pre-restore-2026-01-01-101010.db",false,"tok")',
      'cleanupOldBackups("pre-restore",10)',
    ]);
    expect(events).toEqual(['restore.started', 'restore.completed', 'backup.cleanup']);
  });

  it('skips stage 1 and sends an empty safety path when asked, and goes on when the safety backup fails', async () => {
    for (const options of [{ skipSafetyBackup: true }, {}]) {
      const { platform, calls } = fakePlatform({ createBackup: () => Promise.resolve({ success: false, error: { kind: 'disk_space_low' } }) });
      const stages: RestoreStage[] = [];
      const outcome = await runRestore('/x.db', { platform, onStage: (s) => stages.push(s), ...options });
      expect(outcome.success).toBe(true);
      expect(stages).toEqual('skipSafetyBackup' in options ? [2, 3, 4] : [1, 2, 3, 4]);
      expect(calls).toContain('restoreBackup("/x.db","",false,"")');
    }
  });

  it('honours a cancel after stage 1 before verifying, and ignores one asked for once stage 3 began', async () => {
    const early = fakePlatform();
    const outcome = await runRestore('/x.db', { platform: early.platform, shouldCancel: () => true });
    expect(outcome).toEqual({ success: false, cancelled: true });
    expect(early.calls).toEqual(['createBackup("pre-restore")']);
    expect(events).toContain('restore.cancelled');

    const late = fakePlatform();
    let stage: RestoreStage = 0;
    const lateOutcome = await runRestore('/x.db', { platform: late.platform, onStage: (s) => (stage = s), shouldCancel: () => stage >= 3 });
    expect(lateOutcome).toEqual({ success: true });
    expect(([1, 2, 3, 4, 0] as const).filter(canCancelRestoreAtStage)).toEqual([1, 2]);
  });

  it('stops before closing anything when the source fails verification', async () => {
    const closeLiveDb = vi.fn(() => Promise.resolve());
    const cases = [
      { error: undefined, kind: 'source_unreadable' },
      { error: { kind: 'newer_backup_refused' }, kind: 'newer_backup_refused' },
    ];
    for (const { error, kind } of cases) {
      const { platform, calls } = fakePlatform({ verifyRestoreSource: () => Promise.resolve({ ok: false, error }) });
      const outcome = await runRestore('/x.db', { platform, closeLiveDb, skipSafetyBackup: true });
      expect(outcome).toMatchObject({ success: false, error: { kind } });
      expect(outcome).not.toHaveProperty('dbClosed');
      expect(calls.some((c) => c.startsWith('restoreBackup'))).toBe(false);
    }
    expect(closeLiveDb).not.toHaveBeenCalled();
  });

  it('reports a failure after the database closed, with the roll-back failure when there was one', async () => {
    const rolledBack = fakePlatform({
      restoreBackup: () => Promise.resolve({ success: false, error: { kind: 'verification_failed' }, rollbackFailed: true }),
    });
    expect(await runRestore('/x.db', { platform: rolledBack.platform })).toEqual({
      success: false,
      error: { kind: 'verification_failed' },
      dbClosed: true,
      rollbackFailed: true,
    });
    const thrown = fakePlatform({ restoreBackup: () => Promise.reject('disk I/O error') });
    expect(await runRestore('/x.db', { platform: thrown.platform })).toEqual({
      success: false,
      error: { kind: 'unknown', underlying: 'disk I/O error' },
      dbClosed: true,
    });
    expect(events.filter((e) => e === 'restore.failed')).toHaveLength(2);
  });
});

describe('runStartFresh', () => {
  it('gives the preserved path, or the failure in object form', async () => {
    const closeLiveDb = vi.fn(() => Promise.resolve());
    const good = fakePlatform();
    expect(await runStartFresh('tok', { platform: good.platform, closeLiveDb })).toEqual({ success: true, preservedPath: '/d/kestrow.db.damaged' });
    expect(good.calls).toEqual(['startFresh("tok")']);
    expect(closeLiveDb).toHaveBeenCalledOnce();
    const bad = fakePlatform({ startFresh: () => Promise.reject({ kind: 'permission_denied', path: '/d' }) });
    expect(await runStartFresh('tok', { platform: bad.platform })).toEqual({ success: false, error: { kind: 'permission_denied', path: '/d' } });
  });
});

describe('restore error texts', () => {
  it.each([
    ['disk_space_low', "Couldn't finish - not enough free disk space. Free up some space and try again."],
    ['schema_mismatch', "That backup is from a different app and can't be used here."],
    ['confirmation_dialog_failed', "Something went wrong that we can't identify."],
    ['toString', "Something went wrong that we can't identify."],
  ])('%s', (kind, text) => {
    expect(restoreErrorMessage({ kind })).toBe(text);
  });

  it('names the download page for a newer backup and the roll-back failure over the kind', () => {
    expect(restoreErrorMessage({ kind: 'newer_backup_refused' })).toMatch(/^That backup was made by a newer version of the app\. Update at https?:\/\/\S+, then try again\.$/);
    expect(restoreErrorMessage({ kind: 'disk_space_low' }, { rollbackFailed: true })).toBe(ROLLBACK_FAILED_MESSAGE);
    expect(restoreErrorKindOf({ kind: 'marker_corrupted' })).toBe('marker_corrupted');
    expect(restoreErrorKindOf(new Error('x'))).toBe('self_heal_unclassified');
  });
});

describe('confirmWithNativeDialog', () => {
  function dialogHost(answer: () => Promise<unknown>) {
    const asked: unknown[] = [];
    const restore = installTransport({
      invoke(command, args) {
        asked.push({ command, args });
        return answer();
      },
    });
    return { asked, restore };
  }
  const request = { action: 'purge_all_backups', title: 'T', body: 'B', affirmativeLabel: 'A' };

  it('maps the replies, and marks the dialog waiting only after a second', async () => {
    vi.useFakeTimers();
    try {
      const pending: boolean[] = [];
      let answerNow: (value: unknown) => void = () => {};
      const host = dialogHost(() => new Promise((resolve) => (answerNow = resolve)));
      const slow = confirmWithNativeDialog({ ...request, onPendingChange: (w) => pending.push(w) });
      await vi.advanceTimersByTimeAsync(2000);
      answerNow({ kind: 'accepted', token: 'one-time' });
      expect(await slow).toEqual({ outcome: 'accept', token: 'one-time' });
      expect(pending).toEqual([true, false]);
      expect(host.asked).toEqual([{ command: 'show_confirmation_dialog', args: { action: 'purge_all_backups', title: 'T', body: 'B', affirmativeLabel: 'A' } }]);
      host.restore();

      const quickPending: boolean[] = [];
      const quick = dialogHost(() => Promise.resolve({ kind: 'declined' }));
      expect(await confirmWithNativeDialog({ ...request, onPendingChange: (w) => quickPending.push(w) })).toEqual({ outcome: 'decline' });
      await vi.advanceTimersByTimeAsync(2000);
      expect(quickPending).toEqual([]);
      quick.restore();

      const broken = dialogHost(() => Promise.reject({ kind: 'confirmation_dialog_failed' }));
      expect(await confirmWithNativeDialog(request)).toEqual({ outcome: 'failed' });
      broken.restore();
    } finally {
      vi.useRealTimers();
    }
  });
});
