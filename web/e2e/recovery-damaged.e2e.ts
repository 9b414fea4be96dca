import { closeSync, existsSync, mkdtempSync, openSync, readdirSync, rmSync, statSync, truncateSync, writeSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import type { Locator, Page } from '@playwright/test';
import { expect, screenshot, test, toast, type DesktopApp } from './desktop';

const exportDir = mkdtempSync(path.join(tmpdir(), 'kestrow-damaged-'));
const exported = path.join(exportDir, 'kestrow.db.damaged');
const DB = 'kestrow-beta.db';

type Damage = (file: string) => void;

function overwrite(file: string, at: number, length: number): void {
  const fd = openSync(file, 'r+');
  writeSync(fd, Buffer.alloc(length, 0x5a), 0, length, at);
  closeSync(fd);
}

const DAMAGES: Record<string, Damage> = {
  'a garbage header': (file) => overwrite(file, 0, 100),
  'a damaged page': (file) => overwrite(file, 4096 * 2, 4096 * 2),
  'a truncated file': (file) => truncateSync(file, Math.floor(statSync(file).size / 2)),
};

async function press(target: Locator): Promise<void> {
  await target.focus();
  await target.page().keyboard.press('Enter');
}

/** A manual backup made after the consent, so a restore of it opens the layout at once. */
async function makeManualBackup(page: Page): Promise<void> {
  await page.locator('body').focus();
  await page.keyboard.press('g');
  await page.keyboard.press('s');
  const section = page.getByRole('region', { name: 'Backup & recovery' });
  await press(section.getByRole('button', { name: 'Create' }));
  await expect(toast(page, 'Backup created.')).toBeVisible();
}

/** Damages the database while no runner holds it, then reloads the page onto it. */
async function reopenDamaged(desktop: DesktopApp, damage: Damage): Promise<Locator> {
  await desktop.runner().stop();
  const file = path.join(desktop.dataFolder, DB);
  for (const side of ['-wal', '-shm']) rmSync(file + side, { force: true });
  damage(file);
  await desktop.restartRunner('stop');
  await desktop.page.reload();
  const screen = desktop.page.getByRole('alert').filter({ hasText: 'Something unexpected happened with your data' });
  await expect(screen).toBeVisible({ timeout: 60000 });
  return screen;
}

test.describe('a damaged database', () => {
  test.use({ runnerSettings: { confirmAnswers: ['accept'], saveAnswers: [exported] } });

  for (const [name, damage] of Object.entries(DAMAGES)) {
    test(`with ${name} reaches the recovery screen, and a backup restores it`, async ({ desktop }) => {
      test.setTimeout(180000);
      const { page } = desktop;
      await desktop.open();
      await makeManualBackup(page);
      const screen = await reopenDamaged(desktop, damage);
      await expect(screen.getByText('Your database needs attention, but we have backups that can help.')).toBeVisible();
      const list = screen.getByRole('list', { name: 'Restore from backup' });
      await expect(list.getByRole('button').first()).toBeVisible();
      await press(screen.getByRole('button', { name: 'Show technical details' }));
      await expect(screen.locator('pre')).not.toBeEmpty();
      await screenshot(page, `recovery-${name.replaceAll(' ', '-')}`);

      await press(list.getByRole('button').filter({ hasText: 'manual' }));
      await expect(toast(page, 'Your data was restored from the backup.')).toBeVisible({ timeout: 60000 });
      await expect(page.getByRole('main', { name: 'Primary view' })).toBeVisible();
      await screenshot(page, `recovery-${name.replaceAll(' ', '-')}-restored`);
    });
  }

  test('exports the damaged file where the user chose, then starts fresh beside a kept copy', async ({ desktop }) => {
    test.setTimeout(180000);
    const { page } = desktop;
    await desktop.open();
    const screen = await reopenDamaged(desktop, DAMAGES['a garbage header']!);

    await press(screen.getByRole('button', { name: 'Export damaged file' }));
    await expect.poll(() => existsSync(exported)).toBe(true);
    await expect(screen.getByRole('button', { name: 'Export damaged file' })).toBeEnabled();
    await expect(screen.getByText(/^Your last attempt:/)).toHaveCount(0);
    await expect(screen.getByText('Damaged file exported. Keep it somewhere safe.')).toBeVisible();
    expect(statSync(exported).size).toBe(statSync(path.join(desktop.dataFolder, DB)).size);
    await screenshot(page, 'recovery-exported');

    // While the save dialog is open the button is busy; a second press stacks no second dialog,
    // and cancelling leaves the earlier success line.
    await page.evaluate(() => {
      const ipc = window.__KESTROW_IPC__!;
      const invoke = ipc.invoke.bind(ipc);
      const held: { asked: number; answer: (path: string | null) => void } = { asked: 0, answer: () => {} };
      (window as unknown as { __heldSave: typeof held }).__heldSave = held;
      ipc.invoke = (command, args) => {
        if (command !== 'authorize_export_destination') return invoke(command, args);
        held.asked += 1;
        return new Promise((resolve) => (held.answer = resolve as (path: string | null) => void));
      };
    });
    const exportButton = screen.getByRole('button', { name: /^(Export damaged file|Exporting…)$/ });
    await press(exportButton);
    await expect(exportButton).toBeDisabled();
    await expect(exportButton).toHaveText('Exporting…');
    await exportButton.dispatchEvent('click');
    const asked = () => page.evaluate(() => (window as unknown as { __heldSave: { asked: number } }).__heldSave.asked);
    expect(await asked()).toBe(1);
    await screenshot(page, 'recovery-export-dialog-open');
    await page.evaluate(() => (window as unknown as { __heldSave: { answer(path: string | null): void } }).__heldSave.answer(null));
    await expect(exportButton).toBeEnabled();
    await expect(exportButton).toHaveText('Export damaged file');
    await expect(screen.getByText('Damaged file exported. Keep it somewhere safe.')).toBeVisible();
    await expect(exportButton).toBeFocused();

    await press(screen.getByRole('button', { name: 'Start fresh' }));
    // A new, empty database: the start asks for the beta's consent again.
    await expect(page.getByRole('button', { name: 'Agree and continue' })).toBeVisible({ timeout: 60000 });
    expect(readdirSync(desktop.dataFolder).filter((name) => name.startsWith(`${DB}.damaged`))).toHaveLength(1);
    await screenshot(page, 'recovery-started-fresh');
  });
});
