import { announcedLines, expect, saveScreenshot, test } from './fixtures';

test('the column picker adds and removes a column in every open grid, from the keyboard', async ({ app }) => {
  const { page } = app;
  await page.evaluate(() => window.__kestrowTest?.mountGridDemo());
  const today = page.getByRole('grid', { name: 'Today grid' });
  const errands = page.getByRole('grid', { name: 'Errands grid' });
  await expect(today.getByRole('row', { name: 'Today column headers' })).toBeVisible();
  await expect(errands.getByRole('button', { name: /^Tags/ })).toHaveCount(0);

  const picker = page.getByRole('group', { name: 'Today controls' }).getByRole('button', { name: 'Column settings' });
  await picker.focus();
  await page.keyboard.press('Enter');
  await expect(picker).toHaveAttribute('aria-expanded', 'true');
  const tags = page.getByRole('switch', { name: 'Show Tags column' });
  await expect(tags).toHaveAttribute('aria-checked', 'false');
  await tags.focus();
  await page.keyboard.press('Space');
  await expect(tags).toHaveAttribute('aria-checked', 'true');
  await expect(today.getByRole('button', { name: 'Tags. Click to sort' })).toBeVisible();
  await expect(errands.getByRole('button', { name: 'Tags. Click to sort' })).toBeVisible();
  await saveScreenshot(page, 'grid-column-picker');

  await page.getByRole('switch', { name: 'Show Duration column' }).focus();
  await page.keyboard.press('Space');
  await expect(errands.getByRole('button', { name: /^Duration/ })).toHaveCount(0);
  await page.keyboard.press('Escape');
  await expect(picker).toHaveAttribute('aria-expanded', 'false');
  await expect(picker).toBeFocused();

});

test('header cells sort from the keyboard and move with Alt+arrows', async ({ app }) => {
  const { page } = app;
  await page.evaluate(() => window.__kestrowTest?.mountGridDemo());
  const today = page.getByRole('grid', { name: 'Today grid' });
  const name = today.getByRole('button', { name: 'Name. Click to sort' });
  await name.focus();
  await page.keyboard.press('Enter');
  await expect(today.getByRole('button', { name: 'Name, sorted ascending. Click to sort' })).toBeFocused();
  await page.keyboard.press('Enter');
  await expect(today.getByRole('button', { name: 'Name, sorted descending. Click to sort' })).toBeFocused();
  await page.keyboard.press('Shift+Enter');
  await today.getByRole('button', { name: 'Date. Click to sort' }).focus();
  await page.keyboard.press('Shift+Enter');
  await expect(today.getByRole('button', { name: 'Date, secondary sort ascending. Click to sort' })).toBeVisible();

  const headers = () => today.locator('[role="columnheader"][data-column]').evaluateAll((cells) => cells.map((c) => c.getAttribute('data-column')));
  const before = await headers();
  await today.getByRole('button', { name: /^Date/ }).focus();
  await page.keyboard.press('Alt+ArrowLeft');
  await expect.poll(headers).not.toEqual(before);
  const after = await headers();
  expect(after.indexOf('date')).toBe(before.indexOf('date') - 1);
  await expect.poll(() => announcedLines(page, 'polite')).toContain('Moved date column left');
  await saveScreenshot(page, 'grid-header-sort');
});
