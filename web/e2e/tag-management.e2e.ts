import { artifactPath } from './artifacts';
import { announcedLines, expect, test } from './fixtures';

test('tags are added, renamed and merged from the management screen with the keyboard', async ({ app }) => {
  // The machine these run on is shared and slow; the steps themselves wait on what they see.
  test.setTimeout(120_000);
  const { page } = app;
  await page.evaluate(() => window.__kestrowTest?.navigate('tag-management'));
  const screen = page.getByRole('region', { name: 'Manage Tags' });
  await expect(screen.getByRole('heading', { name: 'Manage Tags' })).toBeVisible();

  const field = screen.getByRole('textbox', { name: 'New tag name' });
  for (const name of ['Home', 'house']) {
    await field.fill(name);
    await field.press('Enter');
    await expect(screen.getByRole('row', { name: name.toLowerCase() })).toBeVisible();
  }
  await field.fill('HOME');
  await field.press('Enter');
  await expect(screen.getByRole('alert')).toHaveText('"home" already exists');

  await screen.getByRole('button', { name: 'Rename house. Press Enter to edit.' }).focus();
  await page.keyboard.press('Enter');
  const editor = screen.getByRole('combobox', { name: 'Rename house' });
  await expect(editor).toBeFocused();
  await editor.fill('garden');
  await page.keyboard.press('Enter');
  await expect(screen.getByRole('row', { name: 'garden' })).toBeVisible();
  await expect.poll(() => announcedLines(page, 'polite')).toContain('Tag renamed to garden');

  await screen.getByRole('button', { name: 'Rename garden. Press Enter to edit.' }).focus();
  await page.keyboard.press('Enter');
  await screen.getByRole('combobox', { name: 'Rename garden' }).fill('Home');
  await page.keyboard.press('Enter');
  const dialog = page.getByRole('alertdialog', { name: 'Merge tags?' });
  await expect(dialog).toContainText('“home” already exists. Merge “garden” into it?');
  await page.screenshot({ path: artifactPath('tag-management-merge.png'), fullPage: true });
  await dialog.getByRole('button', { name: 'Merge' }).focus();
  await page.keyboard.press('Enter');
  await expect(screen.getByRole('row', { name: 'garden' })).toHaveCount(0);
  await expect(screen.getByRole('row', { name: 'home' })).toBeVisible();
  await expect.poll(() => announcedLines(page, 'polite')).toContain('Merged "garden" into "home"');
  await page.screenshot({ path: artifactPath('tag-management.png'), fullPage: true });
});
