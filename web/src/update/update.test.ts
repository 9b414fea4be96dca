import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { initBackupPlatform, resetBackupPlatform, type BackupPlatform } from '../backup/platform';
import { installTransport } from '../bridge/invoke';
import { buildMarker, compareMarkerVersion, parseMarker } from './markers';
import { classifyCheckError, classifyInstallError } from './update-errors';
import { runUpdateCheck } from './update-cycle';
import { INITIAL_UPDATE_STATE, useUpdateStore } from './update-store';
import { isVersionGreater } from './versions';

const BACKUP = 'kestrow-pre-update-v0.3.2-2026-03-03.db';

describe('the pending-update marker', () => {
  it('is written in its fixed key order and read back', () => {
    const text = buildMarker({ backupFilename: BACKUP, updateVersion: '0.3.2', createdAt: new Date('2026-03-03T09:05:07.123Z') });
    expect(text).toBe(
      `{"marker_version":1,"backup_filename":"${BACKUP}","update_version":"0.3.2","created_at":"2026-03-03T09:05:07.123Z"}`,
    );
    expect(parseMarker(text)).toEqual({ marker_version: 1, backup_filename: BACKUP, update_version: '0.3.2', created_at: '2026-03-03T09:05:07.123Z' });
  });

  it.each([
    ['not JSON', 'pending'],
    ['a number as the backup', '{"backup_filename":7,"update_version":"0.3.2"}'],
    ['a name outside the backup names', '{"backup_filename":"../kestrow.db","update_version":"0.3.2"}'],
    ['no version', `{"backup_filename":"${BACKUP}"}`],
    ['an array', '[]'],
  ])('is refused with %s', (_, text) => {
    expect(parseMarker(text)).toBeNull();
  });

  it('reads a missing marker version as 0 and a missing time as empty text', () => {
    expect(parseMarker(`{"backup_filename":"${BACKUP}","update_version":"0.3.2"}`)).toMatchObject({ marker_version: 0, created_at: '' });
  });

  it.each([
    ['0.3.2', '0.3.2', 'update-succeeded'],
    ['0.3.2', '0.3.1', 'update-failed'],
    ['0.3.2', '0.4.0', 'stale-marker'],
    ['1.0.0', '0.9.9', 'update-failed'],
    ['0.3', '0.3.2', 'unparseable'],
    ['0.3.x', '0.3.2', 'unparseable'],
  ])('marker %s read by %s: %s', (marker, running, verdict) => {
    expect(compareMarkerVersion(marker, running)).toBe(verdict);
  });

  it.each([
    ['1.10.0', '1.9.9', true],
    ['1.2.3', '1.2.3', false],
    ['1.2.3', '1.3.0', false],
    ['1.2', '1.2.3', null],
  ])('%s greater than %s: %s', (a, b, answer) => {
    expect(isVersionGreater(a, b)).toBe(answer);
  });
});

describe('updater errors', () => {
  it.each([
    ['expected value at line 1 column 1', { kind: 'malformed-manifest', parseErrorCode: 'SCHEMA_INVALID', manifestUrlHost: 'unknown' }],
    ['Could not fetch a valid release JSON from the remote', { kind: 'malformed-manifest', parseErrorCode: 'SCHEMA_INVALID', manifestUrlHost: 'unknown' }],
    ['operation timed out after 30000 ms', { kind: 'feed-unreachable', errorClass: 'timeout' }],
    ['connection refused', { kind: 'feed-unreachable', errorClass: 'connection-refused' }],
    ['dns error: no such host', { kind: 'feed-unreachable', errorClass: 'dns-failure' }],
    ['something else', { kind: 'feed-unreachable', errorClass: 'other' }],
  ])('a check failing with "%s"', (text, result) => {
    expect(classifyCheckError(new Error(text))).toEqual(result);
  });

  const versions = { attemptedVersion: '0.4.0', currentVersion: '0.3.1' };
  it.each([
    [
      'signature verification failed for url (https://updates.example.test:8443/kestrow.tar.gz)',
      { kind: 'signature-invalid', errorCode: 'SIG_MISMATCH', manifestUrlHost: 'updates.example.test:8443', ...versions },
    ],
    ['unexpected key id', { kind: 'signature-invalid', errorCode: 'SIG_MISMATCH', manifestUrlHost: 'unknown', ...versions }],
    [
      'download failed with status: 404 for url (https://cdn.example.test/kestrow.tar.gz)',
      { kind: 'artifact-unavailable', artifactUrlHost: 'cdn.example.test', httpStatus: 404 },
    ],
    ['connection refused', { kind: 'feed-unreachable', errorClass: 'connection-refused' }],
  ])('an install failing with "%s"', (text, result) => {
    expect(classifyInstallError(text, versions)).toEqual(result);
  });

  it('takes the host from an error object that names its address', () => {
    expect(classifyCheckError({ message: 'at line 3 column 9', url: 'https://feed.example.test/latest.json' })).toMatchObject({
      manifestUrlHost: 'feed.example.test',
    });
  });
});

describe('the update check', () => {
  let calls: Array<{ command: string; args: Record<string, unknown> }>;
  let answers: Record<string, (args: Record<string, unknown>) => Promise<unknown>>;
  let written: string[];
  let platform: BackupPlatform;
  let undo: () => void;

  beforeEach(() => {
    useUpdateStore.setState({ ...INITIAL_UPDATE_STATE });
    calls = [];
    written = [];
    answers = {
      'plugin:updater|check': () =>
        Promise.resolve({ rid: 1, currentVersion: '0.3.1', version: '0.4.0', rawJson: { severity: 'urgent' } }),
      'plugin:updater|download_and_install': () => Promise.resolve(null),
    };
    undo = installTransport({
      invoke(command, args) {
        calls.push({ command, args });
        return answers[command]?.(args) ?? Promise.resolve(null);
      },
      listen: () => Promise.resolve(() => {}),
    });
    platform = {
      createBackup: () => Promise.resolve({ success: true, path: `/data/backups/${BACKUP}` }),
      writePendingMarker: (text: string) => {
        written.push(text);
        return Promise.resolve();
      },
      cleanupOldBackups: () => Promise.resolve({ deleted: [] }),
    } as unknown as BackupPlatform;
    initBackupPlatform(platform);
  });

  afterEach(() => {
    undo();
    resetBackupPlatform();
  });

  const commands = () => calls.map((c) => c.command).filter((c) => c.startsWith('plugin:updater'));

  it('leaves the marker naming its backup before it installs an offered newer version', async () => {
    const order: string[] = [];
    answers['plugin:updater|download_and_install'] = () => {
      order.push(`install with ${written.length} markers`);
      return Promise.resolve(null);
    };
    await expect(runUpdateCheck()).resolves.toEqual({ kind: 'pending-apply', version: '0.4.0', urgent: true });
    expect(order).toEqual(['install with 1 markers']);
    expect(parseMarker(written[0] ?? '')).toMatchObject({ backup_filename: BACKUP, update_version: '0.4.0' });
    expect(useUpdateStore.getState()).toEqual({ status: 'pending-apply', pendingVersion: '0.4.0', urgent: true, hasResolvedOnce: true });
  });

  it('shares one running check between callers', async () => {
    const [a, b] = await Promise.all([runUpdateCheck(), runUpdateCheck()]);
    expect(a).toBe(b);
    expect(commands()).toEqual(['plugin:updater|check', 'plugin:updater|download_and_install']);
  });

  it('reports an equal version as a downgrade and installs nothing', async () => {
    answers['plugin:updater|check'] = () => Promise.resolve({ rid: 1, currentVersion: '0.3.1', version: '0.3.1', rawJson: {} });
    await expect(runUpdateCheck()).resolves.toEqual({ kind: 'downgrade-attempt', attemptedVersion: '0.3.1', currentVersion: '0.3.1' });
    expect(commands()).toEqual(['plugin:updater|check']);
    expect(useUpdateStore.getState().status).toBe('idle');
  });

  it('stops before any download when the pre-update backup fails', async () => {
    platform.createBackup = () => Promise.resolve({ success: false, error: { kind: 'disk_full' } });
    await expect(runUpdateCheck()).resolves.toEqual({ kind: 'install-aborted', reason: 'backup-failed' });
    expect(commands()).toEqual(['plugin:updater|check']);
    expect(written).toEqual([]);
  });

  it('sweeps the pre-update copies of downloads that keep failing', async () => {
    const swept: unknown[] = [];
    platform.cleanupOldBackups = (kind: string, keep: number) => {
      swept.push([kind, keep]);
      return Promise.resolve({ deleted: [] });
    };
    answers['plugin:updater|download_and_install'] = () => Promise.reject(new Error('signature verification failed'));
    await expect(runUpdateCheck()).resolves.toMatchObject({ kind: 'signature-invalid' });
    await expect(runUpdateCheck()).resolves.toMatchObject({ kind: 'signature-invalid' });
    // The failure handling takes the marker away for a package it refused.
    expect(written).toHaveLength(2);
    // Each failed attempt made a copy; without the sweep they would pile up check after check.
    expect(swept).toEqual([['pre-update', 3], ['pre-update', 3]]);
    expect(useUpdateStore.getState()).toMatchObject({ status: 'idle', hasResolvedOnce: true });
  });

  it('does not stay "checking" when the marker cannot be written', async () => {
    platform.writePendingMarker = () => Promise.reject(new Error('read-only folder'));
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    await expect(runUpdateCheck()).rejects.toThrow('read-only folder');
    expect(useUpdateStore.getState().status).toBe('idle');
  });

  // A step that fails stands for the program ending there: what the steps before it did is what the
  // next start finds, and once the install begins the copy and the marker naming it are in place.
  it.each([
    { failing: 'copy', ran: [] as string[], outcome: { kind: 'install-aborted', reason: 'backup-failed' } },
    { failing: 'marker', ran: ['copy'], outcome: 'raises' },
    { failing: 'sweep', ran: ['copy', 'marker', 'install'], outcome: { kind: 'pending-apply', version: '0.4.0', urgent: true } },
    { failing: 'install', ran: ['copy', 'marker', 'sweep'], outcome: { kind: 'feed-unreachable', errorClass: 'connection-refused' } },
  ])('prepares the copy, the marker and the sweep before the install; a failing $failing leaves $ran', async ({ failing, ran, outcome }) => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const steps: string[] = [];
    const step = <T>(name: string, value: T) => {
      if (name === failing) return Promise.reject(new Error('connection refused'));
      steps.push(name);
      return Promise.resolve(value);
    };
    platform.createBackup = () => step('copy', { success: true, path: `/data/backups/${BACKUP}` });
    platform.writePendingMarker = (text: string) => step('marker', undefined).then(() => void written.push(text));
    platform.cleanupOldBackups = () => step('sweep', { deleted: [] });
    answers['plugin:updater|download_and_install'] = () => step('install', null);
    const checked = runUpdateCheck();
    if (outcome === 'raises') await expect(checked).rejects.toThrow('connection refused');
    else await expect(checked).resolves.toEqual(outcome);
    expect(steps).toEqual(ran);
    expect(written).toHaveLength(ran.includes('marker') ? 1 : 0);
  });

  it('answers "no-update" when the feed offers nothing', async () => {
    answers['plugin:updater|check'] = () => Promise.resolve(null);
    await expect(runUpdateCheck()).resolves.toEqual({ kind: 'no-update' });
    expect(useUpdateStore.getState()).toMatchObject({ status: 'idle', hasResolvedOnce: true });
  });
});
