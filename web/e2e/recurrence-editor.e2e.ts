import type { Page } from '@playwright/test';
import { artifactPath } from './artifacts';
import { announcedLines, expect, test } from './fixtures';

/** The task grids of the harness, with the Repeat column turned on in Errands. */
async function showRepeatColumn(page: Page): Promise<void> {
  await page.evaluate(() => window.__kestrowTest?.mountTaskGrids());
  const picker = page.getByRole('group', { name: 'Errands controls' }).getByRole('button', { name: 'Column settings' });
  await picker.focus();
  await page.keyboard.press('Enter');
  await page.getByRole('switch', { name: 'Show Repeat column' }).focus();
  await page.keyboard.press('Space');
  await page.keyboard.press('Escape');
}

// The flow reloads the grid after every change; a loaded machine needs more than the default.
test.describe.configure({ timeout: 60_000 });

test('a recurrence added in the Repeat column reads "Every Monday", and removing it is announced', async ({ app }) => {
  const { page } = app;
  await showRepeatColumn(page);

  const row = page.getByRole('grid', { name: 'Errands grid' }).getByRole('row', { name: /^Buy stamps/ });
  const cell = row.locator('[data-cell="recurrence"]');
  await expect(cell).toHaveAccessibleName('Add recurrence');
  await expect(cell).toHaveText('—');
  await cell.focus();
  await page.keyboard.press('Enter');
  const editor = page.getByRole('dialog', { name: 'Add recurrence' });
  await expect(editor.getByRole('button', { name: 'Calendar' })).toBeFocused();
  await editor.getByRole('button', { name: 'Monday' }).focus();
  await page.keyboard.press('Enter');
  await expect(editor.getByRole('button', { name: 'Monday' })).toHaveAttribute('aria-pressed', 'true');
  await expect.poll(() => announcedLines(page, 'polite')).toContain('Every Monday');
  await expect(cell).toHaveText('Every Monday');
  await expect(row).toHaveAccessibleName(/^Buy stamps, Due: /);
  await page.screenshot({ path: artifactPath('recurrence-editor-open.png'), fullPage: true });

  await page.keyboard.press('Escape');
  await expect(editor).toHaveCount(0);
  await expect(cell).toBeFocused();
  await expect(cell).toHaveAccessibleName('Every Monday. Click to edit recurrence.');
  await page.screenshot({ path: artifactPath('recurrence-editor-cell.png'), fullPage: true });

  await page.keyboard.press('Enter');
  const again = page.getByRole('dialog', { name: 'Edit recurrence' });
  await again.getByRole('button', { name: 'Remove' }).focus();
  await page.keyboard.press('Enter');
  await expect.poll(() => announcedLines(page, 'polite')).toContain('Recurrence removed');
  await expect(again).toHaveCount(0);
  await expect(cell).toHaveText('—');
  await expect(cell).toHaveAccessibleName('Add recurrence');
  await expect(row).toHaveAccessibleName('Buy stamps');
});

test('the end date is typed whole, and a part-typed one goes back to the kept date on leaving', async ({ app }) => {
  const { page } = app;
  await showRepeatColumn(page);
  const cell = page.getByRole('grid', { name: 'Errands grid' }).getByRole('row', { name: /^Buy stamps/ }).locator('[data-cell="recurrence"]');
  await cell.focus();
  await page.keyboard.press('Enter');
  const editor = page.getByRole('dialog', { name: 'Add recurrence' });
  await editor.getByRole('button', { name: 'Monday' }).click();
  await editor.getByRole('radio', { name: 'On' }).check();
  const end = page.getByRole('dialog', { name: /recurrence$/ }).getByRole('textbox', { name: 'End date' });
  await expect(end).toHaveAttribute('placeholder', 'YYYY-MM-DD');
  await end.fill('');
  await end.pressSequentially('2031-12-24');
  await expect(end).toHaveValue('2031-12-24');
  await page.screenshot({ path: artifactPath('recurrence-end-date-typed.png') });
  // Kept: the editor opened again shows it.
  await page.keyboard.press('Escape');
  await expect(cell).toBeFocused();
  await page.keyboard.press('Enter');
  await expect(end).toHaveValue('2031-12-24');

  await end.fill('');
  await end.pressSequentially('2031-1');
  await page.getByRole('dialog', { name: 'Edit recurrence' }).getByRole('button', { name: 'Monday' }).focus();
  await expect(end).toHaveValue('2031-12-24');
});
