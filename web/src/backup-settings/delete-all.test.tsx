import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installTransport } from '../bridge/invoke';
import { DELETE_ALL_TEXTS, DeleteAllDataDialog } from './DeleteAllDataDialog';

describe('the delete-all-data dialog', () => {
  let confirmation: () => Promise<unknown>;
  let asked: Array<Record<string, unknown>>;
  let undo: () => void;

  beforeEach(() => {
    asked = [];
    confirmation = () => Promise.resolve({ kind: 'accepted', token: 'tok' });
    undo = installTransport({
      invoke(command, args) {
        if (command !== 'show_confirmation_dialog') return Promise.resolve(null);
        asked.push(args);
        return confirmation();
      },
      listen: () => Promise.resolve(() => {}),
    });
    vi.spyOn(console, 'error').mockImplementation(() => {});
  });
  afterEach(() => undo());

  it('deletes with the purge token and then only offers to close', async () => {
    const user = userEvent.setup();
    const onConfirm = vi.fn(() => Promise.resolve());
    const onOpenChange = vi.fn();
    render(<DeleteAllDataDialog open onOpenChange={onOpenChange} onConfirm={onConfirm} />);
    await user.click(screen.getByRole('button', { name: 'Delete my backups too' }));
    expect(await screen.findByRole('heading', { name: 'All done.' })).toBeTruthy();
    expect(onConfirm).toHaveBeenCalledWith('purge', 'tok');
    expect(asked[0]).toMatchObject({ action: 'purge_all_backups', title: 'Delete everything, including your backups?' });
    // The announcer repeats the text outside the dialog.
    expect(within(screen.getByRole('dialog', { name: 'All done.' })).getByText(DELETE_ALL_TEXTS.resultGone)).toBeTruthy();
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Close' }));
    await user.keyboard('{Escape}');
    expect(onOpenChange).not.toHaveBeenCalledWith(false);
  });

  it.each([
    [{ backupsAlreadyPurged: true }, DELETE_ALL_TEXTS.failedAfterPurge],
    [new Error('disk I/O error'), DELETE_ALL_TEXTS.failed],
  ])('tells what is left when the deletion fails (%o)', async (thrown, message) => {
    const user = userEvent.setup();
    render(<DeleteAllDataDialog open onOpenChange={() => {}} onConfirm={() => Promise.reject(thrown)} />);
    await user.click(screen.getByRole('button', { name: 'Keep my backups' }));
    expect((await screen.findByRole('alert')).textContent).toBe(message);
    expect(screen.getByRole('heading', { name: 'Delete all data?' })).toBeTruthy();
    expect(asked[0]).toMatchObject({ title: 'Delete all your data?', affirmativeLabel: 'Delete everything' });
  });

  it('asks for no purge token when the backups are kept', async () => {
    const user = userEvent.setup();
    confirmation = () => Promise.resolve({ kind: 'accepted' });
    const onConfirm = vi.fn(() => Promise.resolve());
    render(<DeleteAllDataDialog open onOpenChange={() => {}} onConfirm={onConfirm} />);
    await user.click(screen.getByRole('button', { name: 'Keep my backups' }));
    expect(await screen.findByRole('heading', { name: 'All done.' })).toBeTruthy();
    expect(asked).toEqual([expect.objectContaining({ action: 'delete_all_data' })]);
    expect(onConfirm).toHaveBeenCalledWith('keep', '');
  });

  it('deletes nothing when the user declines or the dialog cannot open', async () => {
    const user = userEvent.setup();
    const onConfirm = vi.fn(() => Promise.resolve());
    render(<DeleteAllDataDialog open onOpenChange={() => {}} onConfirm={onConfirm} />);
    confirmation = () => Promise.resolve({ kind: 'declined' });
    await user.click(screen.getByRole('button', { name: 'Keep my backups' }));
    confirmation = () => Promise.reject(new Error('no dialog'));
    await user.click(screen.getByRole('button', { name: 'Delete my backups too' }));
    expect((await screen.findByRole('alert')).textContent).toBe(DELETE_ALL_TEXTS.dialogFailed);
    expect(onConfirm).not.toHaveBeenCalled();
  });
});
