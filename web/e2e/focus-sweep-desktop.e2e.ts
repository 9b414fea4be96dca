import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Locator, Page } from '@playwright/test';
import { expect, test, toast } from './desktop';
import { expectFocusOn, openSidebarSearch } from './focus-checks';

// Search, backups and update notices need the desktop program's commands behind the page.
test.describe.configure({ timeout: 180000 });

const appConfig = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../config/app.json');
const running = (JSON.parse(readFileSync(appConfig, 'utf8')) as { version: string }).version;

const primary = (page: Page) => page.getByRole('main', { name: 'Primary view' });

async function press(target: Locator): Promise<void> {
  await target.focus();
  await target.page().keyboard.press('Enter');
}

for (const width of [1280, 400]) {
  test.describe(`at ${width} px`, () => {
    test.use({
      viewport: { width, height: 800 },
      runnerSettings: {
        updaterCheck: { rid: 7, currentVersion: running, version: '99.0.0', date: null, body: null, rawJson: { severity: 'urgent' } },
        updaterInstall: 'ok',
      },
    });

    test('focus lands in the view after a search hit, a palette hit, a backup and a dismissed update notice', async ({ desktop }) => {
      const { page } = desktop;
      await desktop.open();

      // (p) the update banner's dismissal
      const banner = page.getByRole('status').filter({ hasText: 'An important update is ready' });
      await expect(banner).toBeVisible({ timeout: 30000 });
      await press(banner.getByRole('button', { name: 'Dismiss update notice' }));
      await expect(banner).toHaveCount(0);
      await expectFocusOn(page, primary(page));

      // A fresh desktop database holds only the Inbox: a project to look for, made where the
      // sidebar shows its button.
      await page.setViewportSize({ width: 1280, height: 800 });
      await page.getByRole('button', { name: 'New project' }).first().click();
      await expect(page.getByRole('region', { name: 'Project detail' })).toBeVisible();
      await page.evaluate(() => window.__kestrowTest?.navigate('daily'));
      await page.setViewportSize({ width, height: 800 });

      // (b) a sidebar search hit opened by Enter
      const box = await openSidebarSearch(page);
      await page.keyboard.type('New pro');
      await expect(page.getByRole('option', { name: /^New project/ })).toBeVisible({ timeout: 30000 });
      await page.keyboard.press('ArrowDown');
      await page.keyboard.press('Enter');
      await expect(page.getByRole('region', { name: 'Project detail' })).toBeVisible();
      await expect(box).toHaveCount(0);
      await expectFocusOn(page, primary(page));

      // (c) a palette hit opened by Enter
      await page.evaluate(() => window.__kestrowTest?.navigate('daily'));
      await page.keyboard.press('Control+k');
      await expect(page.getByPlaceholder('Type a command or search...')).toBeFocused();
      await page.keyboard.type('New project');
      const hit = page.getByRole('option', { name: /^Project New project/ });
      await expect(hit).toBeVisible({ timeout: 30000 });
      while ((await hit.getAttribute('aria-selected')) !== 'true') await page.keyboard.press('ArrowDown');
      await page.keyboard.press('Enter');
      await expect(page.getByRole('region', { name: 'Project detail' })).toBeVisible();
      await expectFocusOn(page, primary(page));

      // (j) Settings, Backups "Create": the button is busy while the copy is made, then has focus again
      await page.evaluate(() => window.__kestrowTest?.navigate('settings'));
      const section = page.getByRole('region', { name: 'Backup & recovery' });
      const create = section.getByRole('button', { name: 'Create' });
      await press(create);
      await expect(toast(page, 'Backup created.')).toBeVisible();
      await expectFocusOn(page, create);
    });
  });
}
