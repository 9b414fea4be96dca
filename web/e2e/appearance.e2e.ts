import { expect, test } from './fixtures';
import { contrastRatio, linearColour } from './contrast';

const background = (page: import('@playwright/test').Page) =>
  page.evaluate(() => getComputedStyle(document.documentElement).backgroundColor);

test('a theme change applies the dark tokens, and light wins over a dark system', async ({ app }) => {
  const { page } = app;
  const light = await background(page);
  expect(light).toMatch(/^oklch\(0\.985 /);

  await page.evaluate(() => window.__kestrowTest?.setPreference('theme', 'dark'));
  await expect(page.locator('html')).toHaveAttribute('data-theme', 'dark');
  expect(await background(page)).toMatch(/^oklch\(0\.18 /);

  await page.evaluate(() => window.__kestrowTest?.setPreference('theme', 'system'));
  await expect(page.locator('html')).not.toHaveAttribute('data-theme', /.*/);
  expect(await background(page)).toBe(light);

  await page.emulateMedia({ colorScheme: 'dark' });
  expect(await background(page)).toMatch(/^oklch\(0\.18 /);
  await page.evaluate(() => window.__kestrowTest?.setPreference('theme', 'light'));
  await expect(page.locator('html')).toHaveAttribute('data-theme', 'light');
  expect(await background(page)).toBe(light);
});

test('font size scales every rem, and the dyslexic face replaces both families', async ({ app }) => {
  const { page } = app;
  await page.evaluate(() => window.__kestrowTest?.setPreference('font_size', 'large'));
  await expect
    .poll(() => page.evaluate(() => getComputedStyle(document.documentElement).fontSize))
    .toBe('18px');

  await page.evaluate(() => window.__kestrowTest?.setPreference('dyslexic_font', 1));
  const heading = page.getByRole('main').getByRole('heading', { level: 1 });
  await expect.poll(() => heading.evaluate((h) => getComputedStyle(h).fontFamily)).toContain('OpenDyslexic');
  await page.evaluate(() => document.fonts.load('16px OpenDyslexic'));
  expect(await page.evaluate(() => document.fonts.check('16px OpenDyslexic'))).toBe(true);
});

test('reduce motion "on" stops animations and "off" keeps them on a system that asks for less', async ({ app }) => {
  const { page } = app;
  const toastAnimation = async () => {
    await page.evaluate(() => window.__kestrowTest?.showToast('info', 'Saved'));
    return page.locator('[data-slot="toast"]').evaluate((t) => getComputedStyle(t).animationDuration);
  };
  expect(await toastAnimation()).toBe('0.3s');
  await page.evaluate(() => window.__kestrowTest?.setPreference('reduce_motion', 'on'));
  expect(await toastAnimation()).toBe('1e-05s');

  await page.emulateMedia({ reducedMotion: 'reduce' });
  await page.evaluate(() => window.__kestrowTest?.setPreference('reduce_motion', 'system'));
  expect(await toastAnimation()).toBe('1e-05s');
  await page.evaluate(() => window.__kestrowTest?.setPreference('reduce_motion', 'off'));
  expect(await toastAnimation()).toBe('0.3s');
});

test('error toast text and an unchecked switch on a card keep their contrast in both themes', async ({ app }) => {
  const { page } = app;
  await page.evaluate(() => window.__kestrowTest?.showSwitchDemo());
  const track = page.locator('[data-testid="switch-demo"] .kit-switch-track');
  const card = page.getByTestId('switch-demo');
  const toast = page.locator('[data-slot="toast"][data-priority="error"]');
  const colour = linearColour;
  await page.evaluate(() => window.__kestrowTest?.showToast('error', 'Could not save'));
  for (const theme of ['light', 'dark']) {
    await page.evaluate((t) => window.__kestrowTest?.setPreference('theme', t), theme);
    await expect(page.locator('html')).toHaveAttribute('data-theme', theme);
    const text = contrastRatio(await colour(toast, 'color'), await colour(toast, 'backgroundColor'));
    expect(text, `error toast text, ${theme}`).toBeGreaterThanOrEqual(4.5);
    const control = contrastRatio(await colour(track, 'backgroundColor'), await colour(card, 'backgroundColor'));
    expect(control, `unchecked switch on a card, ${theme}`).toBeGreaterThanOrEqual(3);
  }
});

test("the quick-add placeholder keeps its contrast in both themes", async ({ app }) => {
  const { page } = app;
  const input = page.locator('#task-input-daily');
  await expect(input).toHaveAttribute('placeholder', /Add a task/);
  for (const theme of ['light', 'dark']) {
    await page.evaluate((t) => window.__kestrowTest?.setPreference('theme', t), theme);
    await expect(page.locator('html')).toHaveAttribute('data-theme', theme);
    const ratio = contrastRatio(await linearColour(input, 'color', '::placeholder'), await linearColour(input, 'backgroundColor'));
    expect(ratio, `quick-add placeholder, ${theme}`).toBeGreaterThanOrEqual(4.5);
  }
});
