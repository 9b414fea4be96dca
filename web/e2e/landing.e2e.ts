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

test('All Projects sorts by a header cell from the keyboard and keeps its rows in the grid', async ({ app }) => {
  test.setTimeout(120_000);
  const { page } = app;
  // A second project to sort against the tutorial's one.
  await page.getByRole('navigation', { name: 'Sidebar navigation' }).getByRole('button', { name: 'New project' }).click();
  await page.evaluate(() => window.__kestrowTest?.navigate('section-projects'));
  const grid = page.getByRole('grid', { name: 'All Projects' });
  const names = () => grid.locator('[role="rowgroup"] [role="row"]').evaluateAll((rows) => rows.map((row) => row.getAttribute('aria-label')));
  await expect.poll(names).toHaveLength(2);
  await expect(page.getByRole('group', { name: 'All Projects controls' }).getByRole('button', { name: 'Show invisible' })).toBeVisible();

  const header = grid.getByRole('row', { name: 'All Projects column headers' });
  await header.getByRole('button', { name: 'Name. Click to sort' }).focus();
  await page.keyboard.press('Enter');
  await expect(header.getByRole('button', { name: 'Name, sorted ascending. Click to sort' })).toBeFocused();
  await expect.poll(names).toEqual(['Getting Started', 'New project']);
  await page.keyboard.press('Enter');
  await expect.poll(names).toEqual(['New project', 'Getting Started']);

  // From the header the arrow keys go down into the rows.
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await expect(grid.getByRole('row', { name: 'Getting Started' }).locator(':focus')).toHaveCount(1);
  await page.screenshot({ path: artifactPath('landing-sorted.png'), fullPage: true });

  // Narrow, each project is a two-line block without the header row.
  await page.setViewportSize({ width: 420, height: 800 });
  await expect(header).toHaveCount(0);
  await expect(grid.getByRole('row', { name: 'New project' }).getByRole('button', { name: 'Open New project' })).toBeVisible();
  await page.screenshot({ path: artifactPath('landing-compact.png'), fullPage: true });
});
