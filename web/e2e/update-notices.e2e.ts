import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Page } from '@playwright/test';
import { expect, screenshot, test, toast } from './desktop';

const appConfig = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../config/app.json');
const running = (JSON.parse(readFileSync(appConfig, 'utf8')) as { version: string }).version;
const MARKER = '.pending-restore-on-failure';

function offered(rawJson: Record<string, unknown>) {
  return { rid: 7, currentVersion: running, version: '99.0.0', date: null, body: null, rawJson };
}

test.describe('below the minimum version', () => {
  test.use({
    runnerSettings: {
      updaterCheck: offered({ minimum_supported_version: '99.0.0', website_url: 'https://kestrow.example/download' }),
      updaterInstall: 'signature verification failed',
    },
  });

  test('an update that cannot be installed blocks the start behind the download page', async ({ desktop }) => {
    const { page } = desktop;
    await page.goto(process.env['KESTROW_E2E_URL'] ?? '');
    const blocked = page.getByRole('alert').filter({ hasText: 'Kestrow needs to update before it can open.' });
    await expect(blocked).toBeVisible({ timeout: 60000 });
    const retry = blocked.getByRole('button', { name: 'Try again' });
    await expect(retry).toBeFocused();
    await expect(blocked.getByRole('link', { name: 'Open download page' })).toHaveAttribute('href', 'https://kestrow.example/download');
    await screenshot(page, 'update-required');

    // "Try again" runs the repair once more, and it ends in the same place.
    await page.keyboard.press('Enter');
    await expect(blocked.getByRole('button', { name: 'Try again' })).toBeFocused({ timeout: 30000 });
    await expect(page.getByRole('main', { name: 'Primary view' })).toHaveCount(0);
  });
});

test.describe('below the minimum version, while the update downloads', () => {
  test.use({ runnerSettings: { updaterCheck: offered({ minimum_supported_version: '99.0.0' }), updaterInstall: 'hang' } });

  test('the start waits on the getting-ready screen', async ({ desktop }) => {
    const { page } = desktop;
    await page.goto(process.env['KESTROW_E2E_URL'] ?? '');
    const waiting = page.getByRole('status').filter({ hasText: 'Getting things ready...' });
    await expect(waiting).toBeVisible({ timeout: 60000 });
    await expect(waiting.getByRole('progressbar', { name: 'Getting things ready' })).toHaveAttribute('data-state', 'indeterminate');
    // A running animation would repaint the page through the whole wait.
    expect(await page.evaluate(() => document.getAnimations().map((animation) => animation.id || animation.constructor.name))).toEqual([]);
    await screenshot(page, 'update-getting-ready');
  });
});

test.describe('an urgent update', () => {
  test.use({ runnerSettings: { updaterCheck: offered({ severity: 'urgent' }), updaterInstall: 'ok' } });

  test('installed in the background leaves its marker and a banner that can be dismissed', async ({ desktop }) => {
    const { page } = desktop;
    await desktop.open();
    const banner = page.getByRole('status').filter({ hasText: 'An important update is ready and will install next time you restart Kestrow' });
    await expect(banner).toBeVisible({ timeout: 30000 });
    const marker = JSON.parse(readFileSync(path.join(desktop.dataFolder, MARKER), 'utf8')) as Record<string, unknown>;
    expect(marker).toMatchObject({ marker_version: 1, update_version: '99.0.0' });
    expect(existsSync(path.join(desktop.dataFolder, 'backups', String(marker['backup_filename'])))).toBe(true);
    await screenshot(page, 'update-urgent-banner');

    await banner.getByRole('button', { name: 'Dismiss update notice' }).focus();
    await page.keyboard.press('Enter');
    await expect(banner).toHaveCount(0);

    // Started again on the same build, the marker says the update did not take.
    await desktop.restartRunner('stop', {});
    await page.reload();
    const recovery = page.getByRole('alert').filter({ hasText: 'Something unexpected happened with your data' });
    await expect(recovery.getByText("An update didn't finish. Your data is safe — you can restore from just before it ran, or continue with your current data.")).toBeVisible({
      timeout: 60000,
    });
    const rows = recovery.getByRole('list', { name: 'Restore from backup' }).getByRole('button');
    await expect(rows.first()).toContainText('pre-update');
    await screenshot(page, 'update-failed-recovery');
    await recovery.getByRole('button', { name: 'Continue with current data' }).focus();
    await page.keyboard.press('Enter');
    await expect(page.getByRole('main', { name: 'Primary view' })).toBeVisible({ timeout: 60000 });
    expect(existsSync(path.join(desktop.dataFolder, MARKER))).toBe(false);
  });
});

test.describe('an update with a bad signature', () => {
  test.use({ runnerSettings: { updaterCheck: offered({ severity: 'normal' }), updaterInstall: 'signature verification failed' } });

  test('is not installed, is reported automatically, and leaves no marker', async ({ desktop }) => {
    const { page, capture } = desktop;
    await desktop.open();
    await expect(toast(page, "We couldn't verify this update, so we didn't install it. We've sent a report automatically.")).toBeVisible({
      timeout: 30000,
    });
    await screenshot(page, 'update-signature-refused');
    await expect.poll(() => capture.received.map((request) => request.event)).toContain('bug_report_submitted');
    const report = capture.received.find((request) => request.event === 'bug_report_submitted');
    expect(JSON.stringify(report?.properties)).toContain('update signature verification failed (error_code: SIG_MISMATCH');
    expect(existsSync(path.join(desktop.dataFolder, MARKER))).toBe(false);
  });
});

test.describe('a broken manifest', () => {
  test.use({
    runnerSettings: { updaterCheckError: 'expected value at line 1 column 1 for url (https://feed.kestrow.example/latest.json)' },
  });

  test('is kept in a file and reported automatically at the next start', async ({ desktop }) => {
    const { page, capture } = desktop;
    await desktop.open();
    const file = path.join(desktop.dataFolder, 'pending-diagnostic-report.json');
    await expect.poll(() => existsSync(file), { timeout: 30000 }).toBe(true);
    expect(JSON.parse(readFileSync(file, 'utf8'))).toMatchObject({
      kind: 'malformed_manifest',
      manifest_url_host: 'feed.kestrow.example',
      parse_error_code: 'SCHEMA_INVALID',
    });
    expect(capture.received.filter((request) => request.event === 'bug_report_submitted')).toEqual([]);

    await desktop.restartRunner('stop', {});
    await page.reload();
    await expect(page.getByRole('main', { name: 'Primary view' })).toBeVisible({ timeout: 60000 });
    await expect.poll(() => capture.received.filter((request) => request.event === 'bug_report_submitted').length).toBe(1);
    const report = capture.received.find((request) => request.event === 'bug_report_submitted');
    expect(JSON.stringify(report?.properties)).toContain(
      'the update feed returned a manifest that failed schema validation (parse_error_code: SCHEMA_INVALID, host: feed.kestrow.example)',
    );
    expect(existsSync(file)).toBe(false);
    await screenshot(page, 'update-manifest-reported');
  });
});

test.describe("the settings' version row", () => {
  async function openSettings(page: Page) {
    await page.evaluate(() => window.__kestrowTest?.navigate('settings'));
    const status = page.getByRole('region', { name: 'Settings' }).locator('[data-slot="version-row"] [role="status"]');
    await expect(status).toBeAttached();
    return status;
  }

  test.describe('after the start-up check installed an update', () => {
    test.use({ runnerSettings: { updaterCheck: offered({ severity: 'normal' }), updaterInstall: 'ok' } });

    test('says the update is ready, also after leaving Settings and coming back', async ({ desktop }) => {
      const { page } = desktop;
      await desktop.open();
      await expect.poll(() => existsSync(path.join(desktop.dataFolder, MARKER)), { timeout: 30000 }).toBe(true);
      const status = await openSettings(page);
      await expect(status).toHaveText("An update is ready — it'll install next time you restart Kestrow.");
      await screenshot(page, 'settings-update-ready');
      await page.evaluate(() => window.__kestrowTest?.navigate('daily'));
      await expect(status).toHaveCount(0);
      await expect(await openSettings(page)).toHaveText("An update is ready — it'll install next time you restart Kestrow.");
    });
  });

  test.describe('with no update on offer', () => {
    test.use({ runnerSettings: { updaterCheck: null } });

    test("says the version is the latest once the start-up check has finished, and keeps saying it", async ({ desktop }) => {
      const { page } = desktop;
      await desktop.open();
      const status = await openSettings(page);
      await expect(status).toHaveText("You're on the latest version.", { timeout: 30000 });
      await page.evaluate(() => window.__kestrowTest?.navigate('daily'));
      await expect(await openSettings(page)).toHaveText("You're on the latest version.");
    });
  });
});
