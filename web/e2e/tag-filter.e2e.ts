import { artifactPath } from './artifacts';
import { announcedLines, expect, test } from './fixtures';

test("a tag's page shows its tasks in the task grid, where a cell is edited from the keyboard", async ({ app }) => {
  // The machine these run on is shared and slow; the steps themselves wait on what they see.
  test.setTimeout(120_000);
  const { page } = app;
  await page.evaluate(() => window.__kestrowTest?.navigate('tag-management'));
  await page.getByRole('button', { name: 'Open training detail' }).focus();
  await page.keyboard.press('Enter');

  await expect(page.getByRole('region', { name: 'Tasks tagged training' })).toBeVisible();
  await expect(page.getByRole('group', { name: 'Filter pill group: Tag: training' })).toHaveCount(0);
  const grid = page.getByRole('grid', { name: 'Tasks tagged training grid' });
  const rows = grid.locator('[role="row"][data-task-id]');
  await expect(rows.first()).toBeVisible();
  const controls = page.getByRole('group', { name: 'Tasks tagged training controls' });
  await expect(controls.getByRole('button', { name: 'Show all' })).toBeVisible();
  await expect(controls.getByRole('button', { name: /Switch to (tree|flat) view/ })).toHaveCount(0);
  await expect(grid.getByRole('row', { name: 'Tasks tagged training column headers' })).toBeVisible();

  const first = rows.first();
  const energy = first.getByRole('button', { name: /^Energy level: / });
  const before = await energy.getAttribute('aria-label');
  await energy.focus();
  await page.keyboard.press('Space');
  await expect(first.getByRole('button', { name: /^Energy level: / })).not.toHaveAttribute('aria-label', before ?? '');
  await expect.poll(() => announcedLines(page, 'polite')).toContainEqual(expect.stringMatching(/^Energy level: /));
  const after = await first.getByRole('button', { name: /^Energy level: / }).getAttribute('aria-label');

  // The change is in the database: the screen reads it back when it opens again.
  await page.evaluate(() => window.__kestrowTest?.navigate('tag-management'));
  await page.getByRole('button', { name: 'Open training detail' }).click();
  await expect(rows.first().getByRole('button', { name: /^Energy level: / })).toHaveAttribute('aria-label', after ?? '');
  await page.screenshot({ path: artifactPath('tag-filter-grid.png'), fullPage: true });
});
