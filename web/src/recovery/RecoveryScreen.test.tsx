import { render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { initBackupPlatform, resetBackupPlatform, type BackupInfo, type BackupPlatform } from '../backup/platform';
import { installTransport } from '../bridge/invoke';
import type { RecoveryScreenProps } from '../boot/neighbours';
import type { RecoveryMode } from './recovery-mode';
import { RecoveryScreen } from './RecoveryScreen';

function backupsOf(count: number): BackupInfo[] {
  return Array.from({ length: count }, (_, i) => ({
    path: `/b/kestrow-manual-${i}.db`,
    type: 'manual',
    createdAt: `2026-01-01T10:${String(Math.floor(i / 60)).padStart(2, '0')}:${String(i % 60).padStart(2, '0')}`,
    sizeBytes: 10,
  }));
}

function show(mode: RecoveryMode, backups: BackupInfo[], props: Partial<RecoveryScreenProps> = {}) {
  initBackupPlatform({ listBackups: () => Promise.resolve(backups) } as unknown as BackupPlatform);
  const handlers = {
    onRestore: vi.fn(() => Promise.resolve()),
    onStartFresh: vi.fn(() => Promise.resolve()),
    onExportDamaged: vi.fn(() => Promise.resolve(true)),
    onContinue: vi.fn(() => Promise.resolve()),
  };
  render(
    <RecoveryScreen
      mode={mode}
      technicalDetails="database disk image is malformed"
      actionError={null}
      exportingDamaged={false}
      outboxHydration={Promise.resolve()}
      {...handlers}
      {...props}
    />,
  );
  return handlers;
}

let restoreTransport = () => {};
afterEach(() => {
  restoreTransport();
  resetBackupPlatform();
});

describe('RecoveryScreen', () => {
  it('pages the backup list 50 rows at a time', async () => {
    show({ kind: 'corruption' }, backupsOf(120));
    const list = await screen.findByRole('list', { name: 'Restore from backup' });
    expect(list.querySelectorAll('li')).toHaveLength(50);
    await userEvent.click(screen.getByRole('button', { name: 'Show 70 more' }));
    expect(list.querySelectorAll('li')).toHaveLength(100);
    await userEvent.click(screen.getByRole('button', { name: 'Show 20 more' }));
    expect(list.querySelectorAll('li')).toHaveLength(120);
    expect(screen.queryByRole('button', { name: /^Show \d+ more$/ })).toBeNull();
  });

  it('offers no restore list when the safety backup failed, only "Try again"', async () => {
    const handlers = show({ kind: 'backup-failure' }, backupsOf(3));
    await userEvent.click(await screen.findByRole('button', { name: 'Try again' }));
    expect(handlers.onContinue).toHaveBeenCalledOnce();
    expect(screen.queryByRole('list', { name: 'Restore from backup' })).toBeNull();
  });

  it('confirms an export only once the file was written, and names the details button for what it does', async () => {
    const onExportDamaged = vi.fn<() => Promise<boolean>>().mockResolvedValueOnce(false).mockResolvedValueOnce(true);
    show({ kind: 'corruption' }, [], { onExportDamaged });
    const exportButton = await screen.findByRole('button', { name: 'Export damaged file' });
    await userEvent.click(exportButton);
    await waitFor(() => expect(onExportDamaged).toHaveBeenCalledOnce());
    expect(screen.queryByText(/^Damaged file exported/)).toBeNull();
    await userEvent.click(exportButton);
    expect(await screen.findByText('Damaged file exported. Keep it somewhere safe.')).toBeTruthy();

    const details = screen.getByRole('button', { name: 'Show technical details' });
    await userEvent.click(details);
    expect(details).toHaveAccessibleName('Hide technical details');
    expect(details).toHaveAttribute('aria-expanded', 'true');
    await userEvent.click(details);
    expect(details).toHaveAccessibleName('Show technical details');
  });

  it('restores a row after the native dialog accepts, and shows a dialog that cannot open', async () => {
    const answers: unknown[] = [{ kind: 'accepted', token: 'tok-1' }, 'no dialog'];
    const asked: Record<string, unknown>[] = [];
    restoreTransport = installTransport({
      invoke(_command, args) {
        asked.push(args as Record<string, unknown>);
        const next = answers.shift();
        return typeof next === 'string' ? Promise.reject(next) : Promise.resolve(next);
      },
    });
    const handlers = show({ kind: 'migration-failure', cause: 'update-failure' }, backupsOf(2));
    const rows = await screen.findAllByRole('button', { name: /2026/ });
    await userEvent.click(rows[0]!);
    await waitFor(() => expect(handlers.onRestore).toHaveBeenCalledWith('/b/kestrow-manual-1.db', 'tok-1'));
    expect(asked[0]).toMatchObject({ action: 'restore_backup', title: 'Restore this backup?', affirmativeLabel: 'Restore' });
    await userEvent.click(rows[1]!);
    expect(
      await screen.findByText(
        "Your last attempt: Couldn't open the confirmation dialog. Nothing has been restored — try again, or pick a different backup.",
      ),
    ).toBeTruthy();
  });
});
