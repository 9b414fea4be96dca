import type { Page } from '@playwright/test';
import { artifactPath } from './artifacts';
import { announcedLines, expect as baseExpect, test } from './fixtures';

// The page renders in steps; a busy machine needs more than the default wait.
const expect = baseExpect.configure({ timeout: 15_000 });

const PROJECT = 'Getting Started';

test.describe.configure({ timeout: 90_000 });

async function openProject(page: Page, name: string): Promise<string> {
  const id = await page.evaluate((n) => window.__kestrowDetail!.projectIdByName(n), name);
  if (!id) throw new Error(`no project "${name}" in the tutorial`);
  await page.evaluate((projectId) => window.__kestrowTest!.navigate('project', projectId), id);
  return id;
}

test('the status pill changes the status by keyboard, and a removed project comes back with Undo', async ({ app }) => {
  const { page } = app;
  await openProject(page, PROJECT);
  const detail = page.getByRole('region', { name: 'Project detail' });
  await expect(detail.getByRole('button', { name: 'Name. Press Enter to edit.' })).toHaveText(PROJECT);
  await expect(detail.getByRole('group', { name: `${PROJECT} tasks grid` })).toBeVisible();

  const pill = detail.getByRole('button', { name: 'Status: Active. Click to change.' });
  await pill.focus();
  await page.keyboard.press('Enter');
  const menu = page.getByRole('menu', { name: 'Status' });
  await expect(menu.getByRole('menuitemradio')).toHaveText(['Active', 'Shelved', 'Completed', 'Invisible']);
  await expect(menu.getByRole('menuitemradio', { name: 'Active' })).toBeFocused();
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await expect(detail.getByRole('button', { name: 'Status: Shelved. Click to change.' })).toBeVisible();
  await page.screenshot({ path: artifactPath('project-detail-shelved.png'), fullPage: true });

  // Remove from the pill's menu, confirm, then take it back.
  await detail.getByRole('button', { name: 'Status: Shelved. Click to change.' }).click();
  await page.getByRole('menu', { name: 'Status' }).getByRole('menuitem', { name: 'Delete' }).click();
  const dialog = page.getByRole('alertdialog', { name: 'Remove this project?' });
  await expect(dialog).toContainText('The project and its tasks will be removed. You can undo this.');
  await page.screenshot({ path: artifactPath('project-detail-remove-dialog.png'), fullPage: true });
  await dialog.getByRole('button', { name: 'Remove' }).click();
  await expect(page.getByRole('main', { name: 'Primary view' }).getByRole('heading', { level: 1, name: 'Daily' })).toBeVisible();
  expect(await page.evaluate((n) => window.__kestrowDetail!.projectIdByName(n), PROJECT)).toBeNull();

  await page.locator('body').click({ position: { x: 5, y: 790 } });
  await page.keyboard.press('Control+z');
  await expect.poll(() => page.evaluate((n) => window.__kestrowDetail!.projectIdByName(n), PROJECT)).not.toBeNull();
  await expect.poll(() => announcedLines(page, 'polite')).toContain(`Undone: Removed ${PROJECT}`);
});

test('the Inbox shows no pills, no description and a name that cannot be edited', async ({ app }) => {
  const { page } = app;
  await page.evaluate(() => window.__kestrowTest!.navigate('inbox'));
  const inbox = page.getByRole('region', { name: 'Inbox' });
  const name = inbox.getByRole('button', { name: 'Inbox', exact: true });
  await expect(name).toBeVisible();
  await expect(inbox.getByRole('button', { name: /Press Enter to edit/ })).toHaveCount(0);
  await expect(inbox.getByRole('heading', { level: 1 })).toHaveCount(1);
  await expect(inbox.getByRole('button', { name: /^Status:/ })).toHaveCount(0);
  await expect(inbox.getByRole('button', { name: /domain/i })).toHaveCount(0);
  await expect(inbox.getByRole('button', { name: /^Description/ })).toHaveCount(0);
  await name.press('Enter');
  await expect.poll(() => announcedLines(page, 'polite')).toContain('Inbox cannot be edited');
  expect((await announcedLines(page, 'polite')).filter((line) => line === 'Inbox cannot be edited')).toHaveLength(1);
  await expect(inbox.getByRole('textbox', { name: 'Inbox' })).toHaveCount(0);
  await page.screenshot({ path: artifactPath('project-detail-inbox.png'), fullPage: true });
});

test("a focused task title becomes the quick add's parent until focus goes elsewhere or Escape", async ({ app }) => {
  const { page } = app;
  await openProject(page, PROJECT);
  const detail = page.getByRole('region', { name: 'Project detail' });
  const input = detail.locator('#task-input-project');
  await expect(input).toHaveAttribute('placeholder', 'Add a task... (Enter for new line)');
  const parent = 'How to use this getting started project';
  const title = detail.locator(`[data-routine-item-title="${parent}"]`).getByRole('button').first();

  await title.focus();
  await expect(input).toHaveAttribute('placeholder', `Add a subtask to ${parent}... (Enter for new line)`);

  // Into the quick-add input the parent stays, and the new line lands under it.
  await input.focus();
  await expect(input).toHaveAccessibleName(`New subtask of ${parent}`);
  await page.keyboard.type('Read the tour');
  await page.keyboard.press('Enter');
  await page.keyboard.press('Enter');
  await expect(detail.locator('[data-routine-item-title="Read the tour"]')).toBeVisible();
  await expect(input).toBeFocused();
  await page.screenshot({ path: artifactPath('project-detail-quick-add-parent.png'), fullPage: true });

  // Any other control lets the parent go, and so does Escape.
  await detail.getByRole('button', { name: 'Status: Active. Click to change.' }).focus();
  await expect(input).toHaveAttribute('placeholder', 'Add a task... (Enter for new line)');
  await title.focus();
  await expect(input).toHaveAttribute('placeholder', `Add a subtask to ${parent}... (Enter for new line)`);
  await page.keyboard.press('Escape');
  await expect(input).toHaveAttribute('placeholder', 'Add a task... (Enter for new line)');
});
