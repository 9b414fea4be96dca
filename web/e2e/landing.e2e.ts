import { artifactPath } from './artifacts';
import { expect, test } from './fixtures';

test("All Projects changes a project's status in place and undoes it, and a removal is undone from its toast", async ({ app }) => {
  // The machine these run on is shared and slow; the steps themselves wait on what they see.
  test.setTimeout(120_000);
  const { page } = app;
  await page.evaluate(() => window.__kestrowTest?.navigate('section-projects'));
  const grid = page.getByRole('grid', { name: 'All Projects' });
  const row = grid.getByRole('row', { name: 'Getting Started' });
  await expect(row).toBeVisible();

  await row.getByRole('button', { name: 'Status: Active. Click to change.' }).focus();
  await page.keyboard.press('Enter');
  await page.getByRole('menuitemradio', { name: 'Shelved' }).focus();
  await page.keyboard.press('Enter');
  await expect(page.getByText('No projects match the current filters.')).toBeVisible();
  await page.getByRole('button', { name: 'Undo' }).click();
  await expect(row.getByRole('button', { name: 'Status: Active. Click to change.' })).toBeVisible();

  await row.getByRole('button', { name: 'Status: Active. Click to change.' }).focus();
  await page.keyboard.press('Enter');
  await page.getByRole('menuitemradio', { name: 'Shelved' }).focus();
  await page.keyboard.press('Enter');
  await page.getByRole('button', { name: 'Show all' }).focus();
  await page.keyboard.press('Enter');
  await expect(row.getByRole('button', { name: 'Status: Shelved. Click to change.' })).toBeVisible();
  await page.screenshot({ path: artifactPath('landing-shelved.png'), fullPage: true });

  await row.getByRole('button', { name: 'Status: Shelved. Click to change.' }).focus();
  await page.keyboard.press('Enter');
  await page.getByRole('menuitem', { name: 'Delete' }).focus();
  await page.keyboard.press('Enter');
  const confirm = page.getByRole('alertdialog', { name: 'Remove this project?' });
  await expect(confirm).toContainText('The project and its tasks will be removed. You can undo this.');
  await confirm.getByRole('button', { name: 'Remove' }).focus();
  await page.keyboard.press('Enter');
  await expect(page.getByText('No projects yet. Add a project from the sidebar.')).toBeVisible();
  await page.getByRole('button', { name: 'Undo' }).click();
  await expect(row).toBeVisible();
  await page.screenshot({ path: artifactPath('landing.png'), fullPage: true });
});
