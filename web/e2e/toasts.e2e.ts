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
