import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { expect, screenshot, tabTo, test, toast, type DesktopApp } from './desktop';

const BANNER = 'We noticed Kestrow closed unexpectedly last time — want to send a report?';

function events(app: DesktopApp, name: string) {
  return app.capture.received.filter((request) => request.event === name);
}

/**
 * Reloads the page, as the web view does, and waits until the banner has had its answer: the
 * test hooks come only after this start asked whether the last run crashed, and the banner
 * decides on that answer once the layout that holds it is drawn and its effects have run.
 */
async function reload(app: DesktopApp): Promise<void> {
  await app.page.reload();
  await app.page.waitForFunction(() => window.__kestrowDesktopTest !== undefined);
  await expect(app.page.getByRole('main', { name: 'Primary view' })).toBeVisible();
  await app.page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
}

function markerText(app: DesktopApp): string | null {
  const file = path.join(app.dataFolder, '.running');
  return existsSync(file) ? readFileSync(file, 'utf8') : null;
}

test('a reload is not a crash; a killed host is, and its report carries the last run', async ({ desktop }) => {
  const { page } = desktop;
  await desktop.open();
  await page.evaluate(() => window.__kestrowDesktopTest?.captureError('before the crash'));
  await reload(desktop);
  await expect(page.getByText(BANNER)).toHaveCount(0);
  expect(markerText(desktop)?.split('\n')[0]).toBe('running');
  await screenshot(page, 'crash-none-after-reload');
  expect(events(desktop, 'app_crashed')).toHaveLength(0);

  await desktop.restartRunner('kill');
  await reload(desktop);
  await expect(page.getByText(BANNER)).toBeVisible();
  await expect(page.getByRole('status').filter({ hasText: BANNER })).toBeVisible();
  await expect.poll(() => events(desktop, 'app_crashed').length).toBe(1);
  expect(Object.keys(events(desktop, 'app_crashed')[0]?.properties ?? {}).sort()).toEqual(
    ['app_version', 'build_variant', 'commit_sha', 'local_time', 'os_version', 'platform', 'submission_id'].sort(),
  );
  await screenshot(page, 'crash-banner');

  await tabTo(page, page.getByRole('button', { name: 'Send', exact: true }));
  await page.keyboard.press('Enter');
  const dialog = page.getByRole('dialog', { name: 'Report a bug' });
  await expect(dialog).toBeVisible();
  await expect(page.getByText(BANNER)).toHaveCount(0);
  await expect(dialog.getByText('database · task_grid · before the crash').first()).toBeVisible();
  await screenshot(page, 'crash-composer');
  await tabTo(page, dialog.getByRole('button', { name: 'Send report' }));
  await page.keyboard.press('Enter');
  await expect(toast(page, "Thanks — your report's on its way.")).toBeVisible();
  const report = events(desktop, 'bug_report_submitted')[0]?.properties ?? {};
  expect(report.diagnostic_log).toEqual([expect.objectContaining({ message: 'before the crash' })]);
});

test('"Dismiss" keeps crash detection on for the rest of the run', async ({ desktop }) => {
  const { page } = desktop;
  await desktop.open();
  await desktop.restartRunner('kill');
  await reload(desktop);
  await expect(page.getByText(BANNER)).toBeVisible();
  // The banner has a room of its own: the sidebar's header and the view's history buttons lie below it.
  const banner = await page.locator('[data-slot="crash-banner"]').boundingBox();
  for (const name of ['Hide sidebar', 'Go back']) {
    const control = await page.getByRole('button', { name, exact: true }).first().boundingBox();
    expect(control?.y ?? 0).toBeGreaterThanOrEqual((banner?.y ?? 0) + (banner?.height ?? 0));
  }
  // So does the rail that lies over a narrow window's content.
  await page.getByRole('button', { name: 'Collapse sidebar' }).click();
  await page.setViewportSize({ width: 390, height: 800 });
  const rail = page.getByRole('navigation', { name: 'Sidebar rail' });
  await expect(rail).toBeVisible();
  const narrowBanner = await page.locator('[data-slot="crash-banner"]').boundingBox();
  expect((await rail.boundingBox())?.y ?? 0).toBeGreaterThanOrEqual((narrowBanner?.y ?? 0) + (narrowBanner?.height ?? 0));
  await screenshot(page, 'crash-banner-rail-390');
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.getByRole('button', { name: 'Expand sidebar' }).click();
  await tabTo(page, page.locator('[data-slot="crash-banner"]').getByRole('button', { name: 'Dismiss' }));
  await page.keyboard.press('Enter');
  await expect(page.getByText(BANNER)).toHaveCount(0);
  // Focus goes to the view, not to the page.
  await expect(page.getByRole('main', { name: 'Primary view' })).toBeFocused();
  await screenshot(page, 'crash-dismissed');
  expect(markerText(desktop)).not.toBeNull();

  await reload(desktop);
  await expect(page.getByText(BANNER)).toHaveCount(0);
  // The marker is still there for this run: a crash now is seen at the next start.
  await desktop.restartRunner('kill');
  await reload(desktop);
  await expect(page.getByText(BANNER)).toBeVisible();
  await expect.poll(() => events(desktop, 'app_crashed').length).toBe(2);
});

test('Escape in the composer opened from the banner leaves focus on the view', async ({ desktop }) => {
  const { page } = desktop;
  await desktop.open();
  await desktop.restartRunner('kill');
  await reload(desktop);
  await tabTo(page, page.locator('[data-slot="crash-banner"]').getByRole('button', { name: 'Send', exact: true }));
  await page.keyboard.press('Enter');
  const dialog = page.getByRole('dialog', { name: 'Report a bug' });
  await expect(dialog).toBeVisible();
  await page.keyboard.press('Escape');
  await expect(dialog).toHaveCount(0);
  // The banner's button went with the banner; the view is what is left to go on from.
  await expect(page.getByRole('main', { name: 'Primary view' })).toBeFocused();
});

test('a clean end of the host is no crash', async ({ desktop }) => {
  const { page } = desktop;
  await desktop.open();
  // What the window's close request does natively before the program ends.
  await page.evaluate(() => window.__KESTROW_IPC__?.invoke('clear_crash_marker', {}));
  await desktop.restartRunner('stop');
  await reload(desktop);
  await expect(page.getByText(BANNER)).toHaveCount(0);
  expect(events(desktop, 'app_crashed')).toHaveLength(0);
});
