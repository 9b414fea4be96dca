import { announcedLines, expect, test } from './fixtures';

test('the layout renders under the page policy with nothing loaded from elsewhere', async ({ app }) => {
  const { page } = app;
  const primary = page.getByRole('main', { name: 'Primary view' });
  await expect(primary.getByRole('heading', { level: 1, name: 'Daily' })).toBeVisible();
  await expect(primary.getByRole('button', { name: 'Go back' })).toBeDisabled();
  await expect.poll(() => announcedLines(page, 'polite')).toContain('Daily');

  // The bundled faces are used, not a system fallback.
  await page.evaluate(() => document.fonts.ready);
  expect(await page.evaluate(() => document.fonts.check("16px 'Geist Variable'"))).toBe(true);
  const headingFont = await primary.getByRole('heading', { level: 1 }).evaluate((h) => getComputedStyle(h).fontFamily);
  expect(headingFont).toContain('Lora Variable');

  expect(await page.evaluate(() => typeof (window as { __appStartT0?: number }).__appStartT0)).toBe('number');
  const violations = await page.evaluate(() => (window as unknown as { __violations: string[] }).__violations);
  expect(violations).toEqual([]);
  expect(app.offHost).toEqual([]);

  // The policy is really in force: an inline script that is not the start-time one is refused.
  await page.evaluate(() => {
    const script = document.createElement('script');
    script.textContent = 'window.__appStartT1 = performance.now()';
    document.head.appendChild(script);
  });
  expect(await page.evaluate(() => typeof (window as { __appStartT1?: number }).__appStartT1)).toBe('undefined');
  await expect
    .poll(() => page.evaluate(() => (window as unknown as { __violations: string[] }).__violations))
    .toEqual([expect.stringContaining('script-src')]);
});

test('the detail panel opens beside the view, resizes from the keyboard and closes when the window narrows', async ({
  app,
}) => {
  const { page } = app;
  await page.evaluate(() => window.__kestrowTest?.navigate('settings', null, { target: 'secondary' }));
  const panel = page.getByRole('complementary', { name: 'Detail panel' });
  await expect(panel.getByRole('heading', { name: 'Settings' })).toBeVisible();
  const divider = page.getByRole('separator', { name: 'Panel divider' });
  await expect(divider).toHaveAttribute('aria-valuenow', '40');
  await divider.focus();
  await page.keyboard.press('ArrowLeft');
  await expect(divider).toHaveAttribute('aria-valuenow', '42');
  const widths = await page.evaluate(() => {
    const row = document.querySelector('[data-slot="app-row"]')?.getBoundingClientRect().width ?? 0;
    const aside = document.querySelector('[data-slot="detail-panel"]')?.getBoundingClientRect().width ?? 0;
    return aside / row;
  });
  expect(widths).toBeCloseTo(0.42, 1);

  await page.setViewportSize({ width: 420, height: 800 });
  await expect(panel).toHaveCount(0);
  await expect(page.getByRole('main', { name: 'Primary view' })).toBeVisible();
});

test('view header actions move to their own row when the title would not fit, and back only with room to spare', async ({
  app,
}) => {
  const { page } = app;
  const inOwnRow = () => page.locator('[data-testid="header-demo"] .view-header-actions-row').count();
  // Draws the header at a width and waits until React and the resize observer have both acted.
  const drawAt = async (width: number) => {
    await page.evaluate((w) => window.__kestrowTest?.showHeaderDemo(w), width);
    await page.waitForFunction(
      (w) => (document.querySelector('[data-testid="header-demo"]') as HTMLElement | null)?.style.width === `${w}px`,
      width,
    );
    for (let frame = 0; frame < 3; frame++) {
      await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => resolve(null))));
    }
  };
  await drawAt(700);
  await expect(page.getByTestId('header-demo').getByRole('heading', { name: 'Quarterly planning' })).toBeVisible();
  expect(await inOwnRow()).toBe(0);

  // Find the width at which the row no longer fits.
  let wrapWidth = 0;
  for (let width = 700; width >= 200; width -= 10) {
    await drawAt(width);
    if ((await inOwnRow()) === 1) {
      wrapWidth = width;
      break;
    }
  }
  expect(wrapWidth).toBeGreaterThan(200);
  await drawAt(wrapWidth + 8);
  expect(await inOwnRow()).toBe(1);
  await drawAt(wrapWidth + 20);
  await expect.poll(inOwnRow).toBe(0);

  const bar = await page
    .locator('[data-testid="header-demo"] [data-slot="view-header-row"]')
    .evaluate((row) => getComputedStyle(row).borderLeftWidth);
  expect(bar).toBe('3px');
});
