import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdtempSync, readdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import type { Locator, Page } from '@playwright/test';
import { artifactPath } from './artifacts';
import { announcedLines } from './fixtures';
import { expect, screenshot, test, toast, type DesktopApp } from './desktop';

const filesDir = mkdtempSync(path.join(tmpdir(), 'kestrow-restore-'));
const newerFile = path.join(filesDir, 'from-a-newer-version.db');
const foreignFile = path.join(filesDir, 'another-app.db');

async function openSettings(page: Page): Promise<Locator> {
  await page.locator('body').focus();
  await page.keyboard.press('g');
  await page.keyboard.press('s');
  const section = page.getByRole('region', { name: 'Backup & recovery' });
  await expect(section.getByRole('heading', { name: 'Backups' })).toBeVisible();
  return section;
}

async function press(target: Locator): Promise<void> {
  await target.focus();
  await target.page().keyboard.press('Enter');
}

async function createManualBackup(page: Page, section: Locator): Promise<void> {
  await press(section.getByRole('button', { name: 'Create' }));
  await expect(toast(page, 'Backup created.')).toBeVisible();
  await expect(section.getByText(/, 1 manual, /)).toBeVisible();
}

function managedBackups(desktop: DesktopApp, kind: string): string[] {
  return readdirSync(path.join(desktop.dataFolder, 'backups')).filter((name) => name.startsWith(`kestrow-${kind}-`));
}

/** Opens the program and makes one manual backup; gives the settings section and the backup's file. */
async function openWithManualBackup(desktop: DesktopApp): Promise<{ section: Locator; backupFile: string }> {
  await desktop.open();
  const section = await openSettings(desktop.page);
  await createManualBackup(desktop.page, section);
  const [manual] = managedBackups(desktop, 'manual');
  return { section, backupFile: path.join(desktop.dataFolder, 'backups', manual ?? '') };
}

function confirmationsAsked(desktop: DesktopApp): Array<{ title: string; buttons: string[] }> {
  return desktop
    .runner()
    .stderr()
    .split('\n')
    .filter((line) => line.startsWith('confirmation dialog: '))
    .map((line) => JSON.parse(line.slice('confirmation dialog: '.length)) as { title: string; buttons: string[] });
}

test.describe('restoring from settings', () => {
  test.use({ runnerSettings: { confirmAnswers: ['decline', 'accept'] } });

  test('a manual backup is made and listed; a declined restore changes nothing; an accepted one brings the data back', async ({
    desktop,
  }) => {
    test.setTimeout(180000);
    const { page } = desktop;
    await desktop.open();
    let section = await openSettings(page);
    await expect(section.getByText('No backups yet')).toHaveCount(0);
    await createManualBackup(page, section);
    await expect(section.getByText('Last backup: Today')).toBeVisible();
    await screenshot(page, 'backup-created');

    // A change after the backup, which the restore must take away.
    const settings = page.getByRole('region', { name: 'Settings' });
    await press(settings.getByRole('button', { name: '+ Add' }));
    await expect(settings.getByRole('textbox', { name: 'Domain name' })).toBeFocused();
    await page.keyboard.type('Made after the backup');
    await page.keyboard.press('Enter');
    const domains = settings.getByRole('list', { name: 'Domains' });
    await expect(domains.getByText('Made after the backup')).toBeVisible();

    await press(section.getByRole('button', { name: 'Restore' }));
    const dialog = page.getByRole('dialog', { name: 'Restore from backup' });
    const manualRow = dialog.getByRole('list', { name: 'Restore points' }).getByRole('button').filter({ hasText: 'manual' });
    await press(manualRow);
    // Declined in the native dialog: the list is offered again and nothing was replaced.
    await expect(manualRow).toBeEnabled();
    await expect(dialog.getByText('Choose a restore point.', { exact: false })).toBeVisible();
    await screenshot(page, 'backup-restore-declined');
    expect(managedBackups(desktop, 'pre-restore')).toEqual([]);

    await press(manualRow);
    // The page reloads onto the restored database and says so.
    await expect(toast(page, 'Your data was restored from the backup.')).toBeVisible({ timeout: 60000 });
    section = await openSettings(page);
    await expect(settings.getByText('Made after the backup')).toHaveCount(0);
    await screenshot(page, 'backup-restored');
    expect(managedBackups(desktop, 'pre-restore').length).toBeGreaterThan(0);
    expect(confirmationsAsked(desktop)).toEqual([
      expect.objectContaining({ title: 'Restore this backup?', buttons: ['Keep it', 'Restore'] }),
      expect.objectContaining({ title: 'Restore this backup?', buttons: ['Keep it', 'Restore'] }),
    ]);
  });
});

/** Both widths the layout is drawn for, each kept under the given name. */
async function screenshotsAtBothWidths(page: Page, name: string): Promise<void> {
  for (const width of [390, 1280]) {
    await page.setViewportSize({ width, height: 800 });
    await page.screenshot({ path: artifactPath(`${name}-${width}.png`), animations: 'disabled' });
  }
}

test.describe('restoring a copy made before the beta was agreed to', () => {
  test.use({ runnerSettings: { confirmAnswers: ['accept'] } });

  test('the consent gate comes first, and the restore is told once the user has read it and agreed', async ({
    desktop,
  }) => {
    test.setTimeout(180000);
    const { page } = desktop;
    const { section, backupFile } = await openWithManualBackup(desktop);
    execFileSync('sqlite3', [backupFile, 'UPDATE user_preferences SET analytics_agreed_at = NULL']);

    // The reloaded page runs on a clock the test can move, to stand for the time taken to read the gate.
    await page.clock.install();
    await press(section.getByRole('button', { name: 'Restore' }));
    const dialog = page.getByRole('dialog', { name: 'Restore from backup' });
    await press(dialog.getByRole('list', { name: 'Restore points' }).getByRole('button').filter({ hasText: 'manual' }));
    const gate = page.getByRole('heading', { name: 'Before you start the beta' });
    await expect(gate).toBeFocused({ timeout: 60000 });
    await screenshotsAtBothWidths(page, 'backup-restored-gate');
    await page.clock.fastForward(60000);

    await press(page.getByRole('button', { name: 'Agree and continue' }));
    await expect(page.getByRole('main', { name: 'Primary view' })).toBeVisible();
    await expect(toast(page, 'Your data was restored from the backup.')).toBeVisible();
    await expect.poll(() => announcedLines(page, 'polite')).toContain('Your data was restored from the backup.');
    await screenshotsAtBothWidths(page, 'backup-restored-after-gate');
  });
});

test.describe('restoring a file chosen from disk', () => {
  test.use({ runnerSettings: { confirmAnswers: ['accept'], openAnswers: [newerFile, foreignFile] } });

  test('a newer version’s backup and another program’s database are refused, and the data stays', async ({ desktop }) => {
    test.setTimeout(180000);
    const { page } = desktop;
    const { section, backupFile } = await openWithManualBackup(desktop);
    copyFileSync(backupFile, newerFile);
    execFileSync('sqlite3', [newerFile, "INSERT INTO _migrations (name) VALUES ('9999_from_a_later_version')"]);
    execFileSync('sqlite3', [foreignFile, 'CREATE TABLE recipes (id INTEGER PRIMARY KEY, title TEXT)']);

    await press(section.getByRole('button', { name: 'Restore' }));
    const dialog = page.getByRole('dialog', { name: 'Restore from backup' });
    await press(dialog.getByRole('button', { name: 'Choose a file…' }));
    await expect(toast(page, 'That backup was made by a newer version of the app. Update at')).toBeVisible({ timeout: 30000 });
    await screenshot(page, 'backup-restore-newer-refused');

    await press(dialog.getByRole('button', { name: 'Choose a file…' }));
    await expect(toast(page, "That backup is from a different app and can't be used here.")).toBeVisible({ timeout: 30000 });
    await screenshot(page, 'backup-restore-foreign-refused');

    // Refused before anything was closed: the page is still on the same database.
    await expect(dialog.getByRole('list', { name: 'Restore points' })).toBeVisible();
    const asked = confirmationsAsked(desktop);
    expect(asked.map((question) => question.title)).toEqual(['Restore this backup?', 'Restore this backup?']);
    expect(JSON.stringify(asked[0])).toContain('the backup you selected (from-a-newer-version.db)');
  });
});
