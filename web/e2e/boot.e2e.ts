/**
 * The start of the program in the browser-only mode, where every page load begins with a new
 * in-page database: the beta's consent gate first, then the application. Keyboard only.
 */
import { expect, test } from '@playwright/test';
import { saveScreenshot } from './fixtures';

function baseUrl(): string {
  const url = process.env['KESTROW_E2E_URL'];
  if (!url) throw new Error('KESTROW_E2E_URL is not set; the global setup did not run');
  return url;
}

test('a first start asks for consent; agreeing opens the application', async ({ page }) => {
  await page.goto(baseUrl());
  const heading = page.getByRole('heading', { level: 1, name: 'Before you start the beta' });
  // The in-page database is built from its 70 migrations first.
  await expect(heading).toBeFocused({ timeout: 30_000 });
  await expect(page.getByText('Where it goes:')).toBeVisible();
  await saveScreenshot(page, 'boot-consent-gate');

  await page.keyboard.press('Tab');
  await expect(page.getByRole('button', { name: 'See the full event list' })).toBeFocused();
  await page.keyboard.press('Tab');
  await expect(page.getByRole('button', { name: 'Agree and continue' })).toBeFocused();
  await page.keyboard.press('Enter');

  const primary = page.getByRole('main', { name: 'Primary view' });
  await expect(primary.getByRole('heading', { level: 1, name: 'Daily' })).toBeVisible();
  await expect(heading).toHaveCount(0);
  await saveScreenshot(page, 'boot-shell-after-consent');
});

test('declining explains why the beta needs the data, and going back returns to the consent screen', async ({ page }) => {
  await page.goto(baseUrl());
  await expect(page.getByRole('heading', { name: 'Before you start the beta' })).toBeFocused({ timeout: 30_000 });
  for (let i = 0; i < 3; i++) await page.keyboard.press('Tab');
  await expect(page.getByRole('button', { name: 'Not for me' })).toBeFocused();
  await page.keyboard.press('Enter');

  const declined = page.getByRole('heading', { level: 1, name: 'No problem — beta isn\'t for everyone' });
  await expect(declined).toBeFocused();
  await expect(page.getByRole('link', { name: 'kestrow.example' })).toBeVisible();
  await saveScreenshot(page, 'boot-consent-declined');

  for (let i = 0; i < 3; i++) await page.keyboard.press('Tab');
  await expect(page.getByRole('button', { name: 'Go back' })).toBeFocused();
  await page.keyboard.press('Enter');
  await expect(page.getByRole('heading', { name: 'Before you start the beta' })).toBeFocused();
  await expect(page.getByText("That didn't go through")).toHaveCount(0);
});
