import { readdirSync } from 'node:fs';
import path from 'node:path';
import type { Locator } from '@playwright/test';
import { expect, screenshot, test, toast, type DesktopApp } from './desktop';

async function press(target: Locator): Promise<void> {
  await target.focus();
  await target.page().keyboard.press('Enter');
}

function backupFiles(desktop: DesktopApp): string[] {
  return readdirSync(path.join(desktop.dataFolder, 'backups')).filter((name) => name.endsWith('.db'));
}

const CASES = [
  {
    choice: 'Keep my backups',
    result: 'All done. Your data is gone, but your backups are still there. Restore from backup to get it back.',
    nativeTitle: 'Delete all your data?',
    backupsLeft: true,
  },
  {
    choice: 'Delete my backups too',
    result: "All done. Your data and your backups are both gone — this can't be undone.",
    nativeTitle: 'Delete everything, including your backups?',
    backupsLeft: false,
  },
];

test.describe('deleting all data', () => {
  test.use({ runnerSettings: { confirmAnswers: ['accept'] } });

  for (const { choice, result, nativeTitle, backupsLeft } of CASES) {
    test(`with "${choice}" erases the data and ${backupsLeft ? 'keeps' : 'purges'} the backups`, async ({ desktop }) => {
      test.setTimeout(180000);
      const { page } = desktop;
      await desktop.open();
      await page.locator('body').focus();
      await page.keyboard.press('g');
      await page.keyboard.press('s');
      const settings = page.getByRole('region', { name: 'Settings' });
      await press(page.getByRole('region', { name: 'Backup & recovery' }).getByRole('button', { name: 'Create' }));
      await expect(toast(page, 'Backup created.')).toBeVisible();
      await press(settings.getByRole('button', { name: '+ Add' }));
      await expect(settings.getByRole('textbox', { name: 'Domain name' })).toBeFocused();
      await page.keyboard.type('Soon gone');
      await page.keyboard.press('Enter');
      await expect(settings.getByRole('list', { name: 'Domains' }).getByText('Soon gone')).toBeVisible();
      expect(backupFiles(desktop).length).toBeGreaterThan(0);

      const opener = settings.getByRole('button', { name: 'Delete all data' });
      await press(opener);
      const dialog = page.getByRole('dialog', { name: 'Delete all data?' });
      await expect(dialog.getByRole('group', { name: 'What should happen to your backups?' })).toBeVisible();
      await press(dialog.getByRole('button', { name: choice }));

      const done = page.getByRole('dialog', { name: 'All done.' });
      await expect(done.getByText(result)).toBeVisible({ timeout: 30000 });
      await expect(done.getByRole('button', { name: 'Close' })).toBeFocused();
      await screenshot(page, `delete-all-${backupsLeft ? 'kept' : 'purged'}`);
      expect(backupFiles(desktop).length > 0).toBe(backupsLeft);
      const asked = desktop.runner().stderr().split('\n').filter((line) => line.startsWith('confirmation dialog: '));
      expect(asked).toHaveLength(1);
      expect(asked[0]).toContain(`"title":"${nativeTitle}"`);

      // "Close" reloads onto the emptied database, which asks for the beta's consent again.
      await page.keyboard.press('Enter');
      await expect(page.getByRole('button', { name: 'Agree and continue' })).toBeVisible({ timeout: 60000 });
      await screenshot(page, `delete-all-${backupsLeft ? 'kept' : 'purged'}-reloaded`);
      // Purged backups stay gone: the next start skips its automatic backup.
      expect(backupFiles(desktop).length > 0).toBe(backupsLeft);
    });
  }
});
