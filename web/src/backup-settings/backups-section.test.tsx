import { act, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { resetShellStores } from '../../test/stores';
import { initBackupPlatform, resetBackupPlatform, type BackupInfo, type BackupPlatform } from '../backup/platform';
import { RESTORE_SUCCESS_KEY } from '../backup/restore-keys';
import { installTransport } from '../bridge/invoke';
import { useToastStore } from '../shell/notices/toast-store';
import { BackupsSection } from './BackupsSection';
import { RestoreDialog } from './RestoreDialog';
import { kindCounts, lastBackupLabel } from './last-backup';

function toastMessages(): string[] {
  const { current, queue } = useToastStore.getState();
  return [current, ...queue].flatMap((toast) => (toast ? [toast.message] : []));
}

function toastWith(message: string) {
  const { current, queue } = useToastStore.getState();
  return [current, ...queue].find((toast) => toast?.message === message) ?? null;
}

const backup = (type: string, createdAt: string): BackupInfo => ({ path: `/data/backups/kestrow-${type}-${createdAt}.db`, type, createdAt, sizeBytes: 1 });

describe('the last backup', () => {
  const now = new Date(2026, 2, 10, 0, 30);
  it.each([
    [[], 'No backups yet'],
    [[backup('auto', '2026-03-10')], 'Today'],
    [[backup('manual', '2026-03-09T23:50:00')], 'Yesterday'],
    [[backup('auto', '2026-03-08')], '2 days ago'],
    [[backup('auto', '2026-03-04')], '6 days ago'],
    [[backup('auto', '2026-03-02')], new Date(2026, 2, 2).toLocaleDateString()],
    // The newest by its moment, not by the text: a pre-update name starts with its version.
    [[backup('pre-update', 'v0.3.2-2026-03-09'), backup('auto', '2026-03-01')], 'Yesterday'],
    [[backup('pre-migrate', '070-2026-03-10'), backup('auto', '2026-03-08')], 'Today'],
    [[backup('pre-update', 'v0.3.2')], 'No backups yet'],
  ])('of %j reads "%s"', (backups, label) => {
    expect(lastBackupLabel(backups, now)).toBe(label);
  });

  it('counts the four kinds and leaves the pre-restore copies out', () => {
    const listed = [backup('pre-restore', '2026-03-09T10:00:00'), backup('auto', '2026-03-08'), backup('auto', '2026-03-07')];
    expect(kindCounts(listed)).toBe('2 auto, 0 manual, 0 pre-migrate, 0 pre-update');
    expect(lastBackupLabel([backup('pre-restore', '2026-03-09T10:00:00')], now)).toBe('Yesterday');
  });
});

describe('the backups section', () => {
  let platform: BackupPlatform;
  let listed: BackupInfo[];
  let confirmAnswer: () => Promise<unknown>;
  let undo: () => void;

  beforeEach(() => {
    resetShellStores();
    sessionStorage.clear();
    listed = [backup('auto', '2026-03-08')];
    confirmAnswer = () => Promise.resolve({ kind: 'accepted', token: 'tok' });
    platform = {
      listBackups: () => Promise.resolve(listed),
      getDatabaseInfo: () => Promise.resolve({ path: '/data/kestrow.db', sizeBytes: 100_000_001 }),
      createBackup: vi.fn(() => {
        listed = [backup('manual', '2026-03-09T10:00:00'), ...listed];
        return Promise.resolve({ success: true, path: '/data/backups/new.db' });
      }),
      checkIntegrity: () => Promise.resolve({ ok: false, errors: ['page 4'] }),
      restoreBackup: vi.fn(() => Promise.resolve({ success: true })),
      inspectBackup: () => Promise.resolve({ migrations: [] }),
      verifyRestoreSource: () => Promise.resolve({ ok: true }),
      cleanupOldBackups: () => Promise.resolve({ deleted: [] }),
    } as unknown as BackupPlatform;
    initBackupPlatform(platform);
    undo = installTransport({
      invoke(command) {
        if (command === 'show_confirmation_dialog') return confirmAnswer();
        return Promise.resolve(null);
      },
      listen: () => Promise.resolve(() => {}),
    });
  });

  afterEach(() => {
    undo();
    resetBackupPlatform();
  });

  it('shows the counts, the database and the large-file note, and a manual backup reloads the list', async () => {
    const user = userEvent.setup();
    render(<BackupsSection />);
    const section = await screen.findByRole('region', { name: 'Backup & recovery' });
    expect(await within(section).findByText('1 auto, 0 manual, 0 pre-migrate, 0 pre-update')).toBeTruthy();
    expect(within(section).getByText('Database: kestrow.db')).toBeTruthy();
    expect(within(section).getByText('This database is large — backups may take a little longer.')).toBeTruthy();

    await user.click(within(section).getByRole('button', { name: 'Create' }));
    expect(await within(section).findByText('1 auto, 1 manual, 0 pre-migrate, 0 pre-update')).toBeTruthy();
    expect(platform.createBackup).toHaveBeenCalledWith('manual', undefined);
    expect(toastMessages()).toContain('Backup created.');
  });

  it('offers a restore when the integrity check finds damage', async () => {
    const user = userEvent.setup();
    render(<BackupsSection />);
    await user.click(await screen.findByRole('button', { name: 'Run integrity check' }));
    const toast = await vi.waitFor(() => {
      const found = toastWith('The database needs attention. Restoring from a backup can help.');
      if (!found) throw new Error('no toast yet');
      return found;
    });
    act(() => toast.action?.onClick());
    expect(await screen.findByRole('dialog', { name: 'Restore from backup' })).toBeTruthy();
  });

  it('restores a chosen point with the confirmation token and hands over to the reload', async () => {
    const user = userEvent.setup();
    const onComplete = vi.fn();
    const chosen = listed[0]?.path;
    render(<RestoreDialog open onOpenChange={() => {}} backups={listed} onComplete={onComplete} />);
    const points = screen.getByRole('list', { name: 'Restore points' });
    await user.click(within(points).getByRole('button'));
    await vi.waitFor(() => expect(onComplete).toHaveBeenCalled());
    expect(platform.restoreBackup).toHaveBeenCalledWith(chosen, '/data/backups/new.db', false, 'tok');
    expect(sessionStorage.getItem(RESTORE_SUCCESS_KEY)).toBe('1');
  });

  it('keeps every row disabled while one confirmation waits, and a decline restores nothing', async () => {
    const user = userEvent.setup();
    listed = [backup('auto', '2026-03-08'), backup('auto', '2026-03-07')];
    let answer: (value: unknown) => void = () => {};
    confirmAnswer = () => new Promise((resolve) => (answer = resolve));
    render(<RestoreDialog open onOpenChange={() => {}} backups={listed} onComplete={() => {}} />);
    const rows = within(screen.getByRole('list', { name: 'Restore points' })).getAllByRole('button');
    await user.click(rows[0] as HTMLElement);
    expect(rows.every((row) => (row as HTMLButtonElement).disabled)).toBe(true);
    expect((screen.getByRole('button', { name: 'Choose a file…' }) as HTMLButtonElement).disabled).toBe(true);
    await act(async () => answer({ kind: 'declined' }));
    await vi.waitFor(() => expect((rows[1] as HTMLButtonElement).disabled).toBe(false));
    expect(platform.restoreBackup).not.toHaveBeenCalled();
  });

  it('stops quietly on a cancel pressed while checking the backup, and offers the list again', async () => {
    const user = userEvent.setup();
    let verified: () => void = () => {};
    platform.verifyRestoreSource = () => new Promise((resolve) => (verified = () => resolve({ ok: true })));
    render(<RestoreDialog open onOpenChange={() => {}} backups={listed} onComplete={() => {}} />);
    await user.click(within(screen.getByRole('list', { name: 'Restore points' })).getByRole('button'));
    expect(await screen.findByText('Checking the backup…')).toBeTruthy();
    await user.click(screen.getByRole('button', { name: 'Cancel' }));
    await act(async () => verified());
    expect(await screen.findByRole('list', { name: 'Restore points' })).toBeTruthy();
    expect(platform.restoreBackup).not.toHaveBeenCalled();
    expect(toastMessages()).toEqual([]);
    expect(sessionStorage.getItem(RESTORE_SUCCESS_KEY)).toBeNull();
  });
});
