import { announcedLines, expect, test } from './fixtures';

test('a toast appears at the top, is announced, and Escape dismisses it', async ({ app }) => {
  const { page } = app;
  await page.evaluate(() => window.__kestrowTest?.showToast('undo', 'Deleted "Milk"', true));
  const toast = page.locator('[data-slot="toast"]');
  await expect(toast).toContainText('Deleted "Milk"');
  await expect(toast.getByRole('button', { name: 'Undo' })).toBeVisible();
  await expect.poll(() => announcedLines(page, 'polite')).toContain('Deleted "Milk"');
  const box = await toast.boundingBox();
  expect(box?.y ?? 999).toBeLessThan(60);

  await page.keyboard.press('Escape');
  await expect(toast).toHaveCount(0);
});

test('an error toast is announced assertively and shows outside text as text', async ({ app }) => {
  const { page } = app;
  const message = 'Could not save <img src=x onerror="document.title=\'hacked\'">';
  await page.evaluate((text) => window.__kestrowTest?.showToast('error', text), message);
  const toast = page.locator('[data-slot="toast"][data-priority="error"]');
  await expect(toast).toContainText(message);
  await expect(toast.locator('img')).toHaveCount(0);
  await expect.poll(() => announcedLines(page, 'assertive')).toContain(message);
  expect(await page.title()).toBe('Kestrow');
});

test('a toast with an action stacks only when its message wraps', async ({ app }) => {
  const { page } = app;
  const toast = page.locator('[data-slot="toast"]');
  await page.evaluate(() => window.__kestrowTest?.showToast('undo', 'Deleted "Milk"', true));
  await expect(toast).toHaveAttribute('data-stacked', 'false');
  await page.evaluate(() =>
    window.__kestrowTest?.showToast(
      'undo',
      'Deleted "Plan the quarterly review with everyone on the team, then book the room and order lunch"',
      true,
    ),
  );
  await expect(toast).toHaveAttribute('data-stacked', 'true');
  await page.evaluate(() =>
    window.__kestrowTest?.showToast(
      'error',
      'A long message without any action, which wraps onto more lines than one on every window that we support',
    ),
  );
  await expect(toast).toHaveAttribute('data-priority', 'error');
  await expect(toast).toHaveAttribute('data-stacked', 'false');
});

test('a long toast stays inside a narrow window, and sits right of centre where there is room', async ({ app }) => {
  const { page } = app;
  const toast = page.locator('[data-slot="toast"]');
  const message = 'Deleted "Plan the quarterly review with everyone on the team, then book the room and order lunch"';
  await page.evaluate((text) => window.__kestrowTest?.showToast('undo', text, true), message);
  await expect(toast).toHaveAttribute('data-stacked', 'true');
  await toast.evaluate((t) => Promise.all(t.getAnimations().map((a) => a.finished)));
  const wide = await toast.boundingBox();
  // Centred 8rem right of the window's centre.
  expect((wide?.x ?? 0) + (wide?.width ?? 0) / 2).toBeCloseTo(1280 / 2 + 128, 0);

  await page.setViewportSize({ width: 400, height: 700 });
  await page.evaluate((text) => window.__kestrowTest?.showToast('undo', text, true), message);
  await toast.evaluate((t) => Promise.all(t.getAnimations().map((a) => a.finished)));
  const narrow = await toast.boundingBox();
  expect(narrow?.x ?? -1).toBeGreaterThanOrEqual(0);
  expect((narrow?.x ?? 0) + (narrow?.width ?? 999)).toBeLessThanOrEqual(400);
});
