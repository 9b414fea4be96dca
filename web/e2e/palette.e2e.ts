import type { Page } from '@playwright/test';
import { artifactPath } from './artifacts';
import { announcedLines, expect, test } from './fixtures';

const heading = (page: Page, name: string) =>
  page.getByRole('main', { name: 'Primary view' }).getByRole('heading', { level: 1, name });

test('the palette lists the commands, filters them and runs one, all from the keyboard', async ({ app }) => {
  test.setTimeout(120000);
  const { page } = app;
  await page.keyboard.press('Control+k');
  const palette = page.getByRole('dialog', { name: 'Command palette' });
  const input = palette.getByPlaceholder('Type a command or search...');
  await expect(input).toBeFocused();
  await expect(palette.getByRole('listbox', { name: 'Command palette' })).toBeVisible();
  for (const group of ['Navigation', 'Actions']) await expect(palette.getByText(group, { exact: true })).toBeVisible();
  await expect(palette.getByRole('option', { name: /Open Settings/ })).toContainText('GS');
  await page.screenshot({ path: artifactPath('palette-open.png') });

  // Keywords count: "preferences" finds the settings command.
  await input.fill('preferences');
  await expect(palette.getByRole('option')).toHaveCount(1);
  await page.keyboard.press('Enter');
  await expect(palette).toHaveCount(0);
  await expect(heading(page, 'Settings')).toBeVisible();

  // Tab moves the selection like ArrowDown; Escape closes and gives focus back.
  await page.keyboard.press('Control+k');
  await expect(input).toBeFocused();
  await expect(palette.getByRole('option').first()).toHaveAttribute('aria-selected', 'true');
  await page.keyboard.press('Tab');
  await expect(palette.getByRole('option').nth(1)).toHaveAttribute('aria-selected', 'true');
  await page.keyboard.press('Shift+Tab');
  await expect(palette.getByRole('option').first()).toHaveAttribute('aria-selected', 'true');
  await input.fill('zzzqqq');
  await expect(palette.getByText('No results found.')).toBeVisible();
  await page.keyboard.press('Escape');
  await expect(palette).toHaveCount(0);

  // Without full-text tables the palette stays quiet about search, once its search was refused.
  await page.keyboard.press('Control+k');
  await page.evaluate(() => window.__kestrowTest!.watchReads());
  await input.fill('getting');
  const refused = () =>
    page.evaluate(() => ['search.select_search_tasks', 'search.select_search_projects'].map((name) => window.__kestrowTest!.settledReads(name)));
  await expect.poll(refused).toEqual([1, 1]);
  expect(await announcedLines(page, 'polite')).not.toContain('Search is temporarily unavailable');
  await page.keyboard.press('Escape');
});

test('every global key acts from the page, and none fires while typing in a field', async ({ app }) => {
  test.setTimeout(120000);
  const { page } = app;
  await expect(heading(page, 'Daily')).toBeVisible();
  await page.locator('body').focus();

  await page.keyboard.press('g');
  await page.keyboard.press('s');
  await expect(heading(page, 'Settings')).toBeVisible();
  await page.keyboard.press('g');
  await page.keyboard.press('d');
  await expect(heading(page, 'Daily')).toBeVisible();
  await page.keyboard.press('g');
  await page.keyboard.press('t');
  await expect(heading(page, 'Manage Tags')).toBeVisible();

  // A pause longer than the go-to window disarms the sequence: the page's clock jumps past it.
  await page.clock.install();
  await page.keyboard.press('g');
  await page.clock.fastForward(1100);
  await page.keyboard.press('s');
  await expect(heading(page, 'Manage Tags')).toBeVisible();

  // History moves; going back lands on Daily, so the late "s" went nowhere.
  await page.keyboard.press('Alt+ArrowLeft');
  await expect(heading(page, 'Daily')).toBeVisible();
  await page.keyboard.press('Alt+ArrowRight');
  await expect(heading(page, 'Manage Tags')).toBeVisible();

  await page.keyboard.press('?');
  const help = page.getByRole('dialog', { name: 'Help' });
  await expect(help).toBeVisible();
  await page.keyboard.press('Escape');
  await expect(help).toHaveCount(0);

  await page.keyboard.press('/');
  const palette = page.getByRole('dialog', { name: 'Command palette' });
  await expect(palette).toBeVisible();
  await page.keyboard.press('Escape');
  await expect(palette).toHaveCount(0);

  const sidebar = page.locator('[data-slot="sidebar"]');
  await expect(sidebar).toHaveAttribute('data-mode', 'expanded');
  await page.keyboard.press('Control+b');
  await expect(sidebar).toHaveAttribute('data-mode', 'rail');
  await page.keyboard.press('Control+b');
  await expect(sidebar).toHaveAttribute('data-mode', 'expanded');

  // F6 walks the regions: the sidebar, then the primary region.
  await page.keyboard.press('F6');
  await expect.poll(() => page.evaluate(() => document.activeElement?.closest('[data-slot]')?.getAttribute('data-slot') !== null && !!document.activeElement?.closest('[data-slot="sidebar"]'))).toBe(true);
  await page.keyboard.press('F6');
  await expect.poll(() => page.evaluate(() => !!document.activeElement?.closest('[data-slot="primary-region"]'))).toBe(true);

  // The detail panel: open one beside the view, then Ctrl+Backslash closes and reopens it.
  await page.evaluate(() => window.__kestrowTest?.navigate('settings', null, { target: 'secondary' }));
  const panel = page.getByRole('complementary', { name: 'Detail panel' });
  await expect(panel).toBeVisible();
  await page.locator('body').focus();
  await page.keyboard.press('Control+Backslash');
  await expect(panel).toHaveCount(0);
  await expect.poll(() => announcedLines(page, 'polite')).toContain('Detail panel closed');
  await page.keyboard.press('Control+Backslash');
  await expect(panel).toBeVisible();
  await page.keyboard.press('Control+Backslash');

  await page.evaluate(() => {
    (window as unknown as { __focusBeforeComposer: Element | null }).__focusBeforeComposer = document.activeElement;
  });
  await page.keyboard.press('Control+Shift+B');
  const composer = page.getByRole('dialog', { name: 'Report a bug' });
  await expect(composer).toBeVisible();
  await page.keyboard.press('Escape');
  await expect(composer).toHaveCount(0);

  // "n" and "q" go to the quick-add box wherever it is on the page. The closed composer hands the
  // focus back a moment after it is gone (when what had it is still there); that must be over
  // before the box takes it.
  await expect
    .poll(() =>
      page.evaluate(() => {
        const before = (window as unknown as { __focusBeforeComposer: Element | null }).__focusBeforeComposer;
        return !before || before === document.body || !before.isConnected || document.activeElement === before;
      }),
    )
    .toBe(true);
  await page.evaluate(() => {
    const box = document.createElement('input');
    box.setAttribute('aria-label', 'New task');
    document.querySelector('[data-slot="primary-region"]')?.prepend(box);
    // Nothing may hold the focus, or the key would be typed there.
    if (document.activeElement instanceof HTMLElement) document.activeElement.blur();
  });
  await page.keyboard.press('n');
  const quickAdd = page.getByRole('textbox', { name: 'New task' });
  await expect(quickAdd).toBeFocused();
  await page.keyboard.type('q?');
  await expect(quickAdd).toHaveValue('q?');
  await expect(help).toHaveCount(0);

  // Typing in a field: the characters land in the box and nothing else happens.
  await page.getByRole('button', { name: 'Search', exact: true }).first().click();
  const box = page.getByRole('combobox', { name: 'Search tasks, projects, tags' });
  await box.focus();
  await page.keyboard.type('gs?/gdnq');
  await expect(box).toHaveValue('gs?/gdnq');
  await page.keyboard.press('Control+Shift+B');
  await expect(composer).toHaveCount(0);
  await expect(heading(page, 'Manage Tags')).toBeVisible();
  await expect(help).toHaveCount(0);
  await expect(palette).toHaveCount(0);
  await page.screenshot({ path: artifactPath('shortcuts-typing-in-field.png') });
});
