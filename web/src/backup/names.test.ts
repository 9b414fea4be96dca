import { describe, expect, it } from 'vitest';
import { basenameOf, buildBackupFilename, describeBackup, isManagedBackupName, parseBackupFilename, sanitizeLabel } from './names';
import { recordVerification, selfHealErrorKind, shouldAutoBackup, toBackupError } from './policy';

const at = new Date(2026, 2, 3, 9, 5, 7);

describe('managed backup names', () => {
  it.each([
    ['auto', {}, 'kestrow-auto-2026-03-03.db'],
    ['manual', {}, 'kestrow-manual-2026-03-03-090507.db'],
    ['manual', { label: '  my label!! ' }, 'kestrow-manual-2026-03-03-090507--my-label-.db'],
    ['manual', { label: '!!?' }, 'kestrow-manual-2026-03-03-090507.db'],
    ['pre-migrate', {}, 'kestrow-pre-migrate-0000-2026-03-03.db'],
    ['pre-migrate', { seq: '0042' }, 'kestrow-pre-migrate-0042-2026-03-03.db'],
    ['pre-update', {}, 'kestrow-pre-update-v0000-2026-03-03.db'],
    ['pre-update', { version: '0.3.2' }, 'kestrow-pre-update-v0.3.2-2026-03-03.db'],
    ['pre-restore', {}, 'kestrow-pre-restore-2026-03-03-090507.db'],
  ] as const)('%s %j is named %s and read back as its kind', (kind, options, name) => {
    expect(buildBackupFilename(describeBackup(kind, options, at))).toBe(name);
    expect(parseBackupFilename(name)).toEqual({ type: kind });
  });

  it('cuts labels to 40 characters of the allowed set', () => {
    expect(sanitizeLabel('a'.repeat(50))).toHaveLength(40);
    expect(sanitizeLabel('tab\there é')).toBe('tab-here-');
  });

  it.each([
    'kestrow-pre-restore-2026-03-03-090507-12.db',
    'kestrow-auto-2026-3-03.db',
    'other-auto-2026-03-03.db',
    'kestrow-auto-2026-03-03.sqlite',
    'kestrow-manual-2026-03-03-090507-bad label.db',
    'kestrow-pre-update-v0..3-2026-03-03.db',
  ])('refuses %s', (name) => {
    expect(parseBackupFilename(name)).toBeNull();
  });

  it('accepts a three-digit millisecond part of a pre-restore name', () => {
    expect(parseBackupFilename('kestrow-pre-restore-2026-03-03-090507-123.db')).toEqual({ type: 'pre-restore' });
  });

  it('refuses a managed name that carries a folder', () => {
    expect(isManagedBackupName('kestrow-auto-2026-03-03.db')).toBe(true);
    expect(isManagedBackupName('../kestrow-auto-2026-03-03.db')).toBe(false);
    expect(isManagedBackupName('backups\\kestrow-auto-2026-03-03.db')).toBe(false);
    expect(basenameOf('C:\\data\\backups/kestrow-auto-2026-03-03.db')).toBe('kestrow-auto-2026-03-03.db');
  });
});

describe('the daily backup rules', () => {
  const now = new Date(2026, 2, 3, 0, 1, 0);
  it.each([
    [null, true],
    ['', true],
    ['not a date', true],
    [new Date(2026, 2, 2, 23, 59, 0).toISOString(), true],
    [new Date(2026, 2, 3, 0, 0, 30).toISOString(), false],
  ])('with the last backup at %j a backup is due: %s', (last, due) => {
    expect(shouldAutoBackup(last, now)).toBe(due);
  });

  it('escalates from the third failure in a row and starts counting again after a success', () => {
    let failures = 0;
    const run = (verified: boolean) => {
      const outcome = recordVerification({ trigger: 'auto', verified, consecutiveFailures: failures });
      failures = outcome.consecutiveFailures;
      return outcome.escalate;
    };
    expect([run(false), run(false), run(false), run(false)]).toEqual([false, false, true, true]);
    expect(run(true)).toBe(false);
    expect(failures).toBe(0);
    expect(run(false)).toBe(false);
    expect(recordVerification({ trigger: 'manual', verified: false }).surfaceToUser).toBe(true);
    expect(recordVerification({ trigger: 'auto', verified: false }).surfaceToUser).toBe(false);
  });

  it('brings failures to the error object form and names only known kinds', () => {
    expect(toBackupError(undefined)).toEqual({ kind: 'unknown', underlying: 'unknown error' });
    expect(toBackupError('boom')).toEqual({ kind: 'unknown', underlying: 'boom' });
    expect(selfHealErrorKind({ kind: 'marker_corrupted' })).toBe('marker_corrupted');
    expect(selfHealErrorKind({ kind: 'something_else' })).toBe('self_heal_unclassified');
    expect(selfHealErrorKind(new Error('secret path /home/me'))).toBe('self_heal_unclassified');
  });
});
