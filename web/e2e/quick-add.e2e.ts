import { artifactPath } from './artifacts';
import { expect, test } from './fixtures';
import type { Page } from '@playwright/test';

// The flows type and reload several grids; a loaded machine needs more than the default.
test.describe.configure({ timeout: 60_000 });

async function showColumn(page: Page, grid: string, label: string): Promise<void> {
  const picker = page.getByRole('group', { name: `${grid} controls` }).getByRole('button', { name: 'Column settings' });
  await picker.focus();
  await page.keyboard.press('Enter');
  await page.getByRole('switch', { name: `Show ${label} column` }).focus();
  await page.keyboard.press('Space');
  await page.keyboard.press('Escape');
}

test('a typed line with a project, a tag and a flag lands in that project, tagged and marked for breakdown', async ({ app }) => {
  const { page } = app;
  await page.evaluate(() => window.__kestrowTest?.mountQuickAddGrids());
  const input = page.getByTestId('quick-add-demo').getByRole('textbox', { name: 'New task' });
  await input.focus();
  await page.keyboard.type('Buy milk #Errands @shop ^needs_breakdown');
  await page.keyboard.press('Enter');
  await expect(page.getByTestId('quick-add-demo').getByRole('list', { name: 'queued tasks' })).toContainText('Buy milk #Errands @shop ^needs_breakdown');
  await expect(page.getByTestId('quick-add-demo').getByText('1 task queued · Enter on blank to submit')).toBeVisible();
  await page.keyboard.press('Enter');

  const errands = page.getByRole('grid', { name: 'Errands grid' });
  await expect(errands.getByText('Buy milk', { exact: true })).toBeVisible();
  await expect(page.getByRole('group', { name: 'Garden grid' }).getByText('Buy milk')).toHaveCount(0);
  await expect(input).toBeFocused();
  await showColumn(page, 'Errands', 'Tags');
  const row = errands.getByRole('row', { name: /^Buy milk/ });
  await expect(row.locator('[data-cell="tags"]')).toHaveText('shop');
  await expect(row.locator('[data-cell="conditions"]')).toHaveAccessibleName('Conditions: needs breakdown. Click to edit.');
  await page.screenshot({ path: artifactPath('quick-add-tokens.png'), fullPage: true });
});

test('Enter queues lines, Tab makes the next a subtask, Enter on the empty line saves them', async ({ app }) => {
  const { page } = app;
  await page.evaluate(() => window.__kestrowTest?.mountQuickAddGrids());
  const input = page.getByTestId('quick-add-demo').getByRole('textbox', { name: 'New task' });
  await input.focus();
  await page.keyboard.press('Enter');
  await expect(page.getByTestId('quick-add-demo').getByRole('list', { name: 'queued tasks' })).toHaveCount(0);

  await page.keyboard.type('Pack for the trip');
  await page.keyboard.press('Enter');
  await page.keyboard.press('Tab');
  await expect(page.getByTestId('quick-add-demo').getByRole('textbox', { name: 'New subtask' })).toBeFocused();
  await page.keyboard.type('Socks');
  await page.keyboard.press('Enter');
  await page.keyboard.type('Plan trip #nowhere');
  await page.keyboard.press('Enter');
  const queue = page.getByTestId('quick-add-demo').getByRole('list', { name: 'queued tasks' });
  await expect(queue.getByRole('listitem')).toHaveText(['Pack for the trip', '↳ Socks', '↳ Plan trip #nowhere']);
  await page.screenshot({ path: artifactPath('quick-add-queue.png'), fullPage: true });
  await page.keyboard.press('Enter');

  await expect(page.getByRole('alert').filter({ hasText: 'Saved as typed' })).toHaveText("Saved as typed — no project matched 'nowhere'.");
  const garden = page.getByRole('group', { name: 'Garden grid' });
  const parent = garden.getByRole('row', { name: /^Pack for the trip/ });
  await expect(parent).toBeVisible();
  await expect(garden.getByRole('row', { name: /^Socks/ })).toHaveAttribute('aria-level', '2');
  await expect(garden.getByRole('row', { name: /^Plan trip #nowhere/ })).toHaveAttribute('aria-level', '2');
  await expect(page.getByTestId('quick-add-demo').getByRole('textbox', { name: 'New task' })).toBeFocused();
  await page.screenshot({ path: artifactPath('quick-add-subtasks.png'), fullPage: true });
});
