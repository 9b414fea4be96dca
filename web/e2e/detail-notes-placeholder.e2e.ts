import { artifactPath } from './artifacts';
import { expect as baseExpect, test } from './fixtures';

const expect = baseExpect.configure({ timeout: 15_000 });

const PROJECT = 'Getting Started';

// The notes editor arrives in a chunk of its own, late on a busy machine; a user who aims at a row
// meanwhile must hit the row that is still there when the section shows.
test('the rows of a project page keep their place while its notes section loads', async ({ app }) => {
  const { page } = app;
  let release = (): void => {};
  const held = new Promise<void>((resolve) => {
    release = resolve;
  });
  await page.route(/\/NoteFields-[^/]*\.js$/, async (route) => {
    await held;
    await route.continue();
  });

  const id = await page.evaluate((n) => window.__kestrowDetail!.projectIdByName(n), PROJECT);
  await page.evaluate((projectId) => window.__kestrowTest!.navigate('project', projectId!), id);
  const detail = page.getByRole('region', { name: 'Project detail' });
  // The tutorial's project shows its tasks as a tree.
  const firstRow = detail.getByRole('treegrid', { name: 'Task tree' }).locator('[role="row"][data-task-id]').first();
  await expect(firstRow).toBeVisible();
  await expect(detail.locator('.detail-notes-placeholder')).toBeAttached();
  const before = await firstRow.boundingBox();

  release();
  await expect(detail.getByRole('region', { name: 'Notes' })).toBeVisible();
  await expect(detail.locator('.detail-notes-placeholder')).toHaveCount(0);
  const after = await firstRow.boundingBox();
  await page.screenshot({ path: artifactPath('project-detail-notes-loaded.png'), fullPage: true });
  expect(after?.y).toBe(before?.y);
});
