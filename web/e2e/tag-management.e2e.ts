import type { Page } from '@playwright/test';
import { artifactPath } from './artifacts';
import { test as desktopTest, expect as desktopExpect, screenshot, type DesktopApp } from './desktop';
import { announcedLines, dragTakesKeys, expect, test } from './fixtures';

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
  // One event, heard once: the edit that turned into a merge says nothing of its own.
  const heard = await announcedLines(page, 'polite');
  expect(heard.filter((line) => line.startsWith('Merged "garden"'))).toHaveLength(1);
  expect(heard).not.toContain('Rename garden updated');
  await page.screenshot({ path: artifactPath('tag-management.png'), fullPage: true });

  // The compact layout keeps the switches and says their state in a tooltip.
  await page.setViewportSize({ width: 420, height: 800 });
  await expect(screen.getByRole('row', { name: 'Manage Tags column headers' })).toHaveCount(0);
  const toggle = screen.getByRole('switch', { name: 'home inheritable' });
  await toggle.focus();
  await expect(page.getByRole('tooltip')).toHaveText('Inheritable');
  await page.keyboard.press('Enter');
  await expect(toggle).toHaveAttribute('aria-checked', 'false');
  await expect.poll(() => announcedLines(page, 'polite')).toContain('Tag no longer inheritable');
  await page.screenshot({ path: artifactPath('tag-management-compact.png'), fullPage: true });
});

const HANDLE = 'Drag to reorder, or press Enter to start keyboard reorder';

async function openManageTags(page: Page) {
  await page.getByRole('navigation', { name: 'Sidebar navigation' }).getByRole('button', { name: 'Manage Tags' }).click();
  await desktopExpect(page.getByRole('heading', { name: 'Manage Tags' })).toBeVisible();
}

/** The columns the tag screen has stored as hidden, as the next load reads them. */
async function storedHiddenColumns(desktop: DesktopApp): Promise<string[]> {
  const rows = (await desktop.runner().invoke('db_select', {
    db: 'sqlite:kestrow-beta.db',
    operation: 'column_config.select_view_column_configs',
    params: ['local-user', 'tag_management', 'default'],
  })) as { hidden_columns: string }[];
  return rows[0] ? (JSON.parse(rows[0].hidden_columns) as string[]) : [];
}

function tagOrder(page: Page): Promise<string[]> {
  return page
    .getByRole('grid', { name: 'Tags' })
    .locator('[role="rowgroup"] [role="row"]')
    .evaluateAll((rows) => rows.map((row) => row.getAttribute('aria-label') ?? ''));
}

// The desktop program's database outlives the page, so a reload shows what was stored.
desktopTest('tags are reordered by keyboard and by pointer, and the order and a hidden column stay after a reload', async ({ desktop }) => {
  desktopTest.setTimeout(180_000);
  const { page } = desktop;
  await desktop.open();
  await openManageTags(page);
  const field = page.getByRole('textbox', { name: 'New tag name' });
  for (const name of ['alpha', 'beta', 'gamma']) {
    await field.fill(name);
    await field.press('Enter');
    await desktopExpect(page.getByRole('row', { name })).toBeVisible();
  }
  await desktopExpect.poll(() => tagOrder(page)).toEqual(['alpha', 'beta', 'gamma']);

  await page.getByRole('row', { name: 'alpha' }).getByRole('button', { name: HANDLE }).focus();
  // The list takes the next key only once the row is picked up and over its new place.
  await page.keyboard.press('Space');
  await desktopExpect.poll(() => announcedLines(page, 'polite')).toContain('Picked up alpha');
  await dragTakesKeys(page);
  await page.keyboard.press('ArrowDown');
  await desktopExpect.poll(() => announcedLines(page, 'polite')).toContain('Over beta');
  await page.keyboard.press('Space');
  await desktopExpect.poll(() => announcedLines(page, 'polite')).toContain('Moved alpha to position 2 of 3');
  await desktopExpect.poll(() => tagOrder(page)).toEqual(['beta', 'alpha', 'gamma']);

  const from = await page.getByRole('row', { name: 'gamma' }).getByRole('button', { name: HANDLE }).boundingBox();
  const to = await page.getByRole('row', { name: 'beta' }).boundingBox();
  if (!from || !to) throw new Error('rows are not drawn');
  await page.mouse.move(from.x + from.width / 2, from.y + from.height / 2);
  await page.mouse.down();
  await page.mouse.move(from.x + from.width / 2, from.y - 10, { steps: 4 });
  await page.mouse.move(from.x + from.width / 2, to.y + 4, { steps: 8 });
  await page.mouse.up();
  await desktopExpect.poll(() => tagOrder(page)).toEqual(['gamma', 'beta', 'alpha']);

  await page.getByRole('button', { name: 'Column settings' }).click();
  await page.getByRole('switch', { name: 'Show Sidebar column' }).click();
  await page.keyboard.press('Escape');
  const headers = page.getByRole('row', { name: 'Manage Tags column headers' });
  await desktopExpect(headers.getByRole('button', { name: /^Sidebar/ })).toHaveCount(0);
  await desktopExpect(page.getByRole('switch', { name: 'alpha shown in sidebar' })).toHaveCount(0);
  // The screen hides the column before its write lands.
  await desktopExpect.poll(() => storedHiddenColumns(desktop)).toContain('sidebar');

  await page.reload();
  await page.waitForFunction(() => window.__kestrowDesktopTest !== undefined);
  await openManageTags(page);
  await desktopExpect.poll(() => tagOrder(page)).toEqual(['gamma', 'beta', 'alpha']);
  await desktopExpect(headers.getByRole('button', { name: /^Inherit/ })).toBeVisible();
  await desktopExpect(headers.getByRole('button', { name: /^Sidebar/ })).toHaveCount(0);
  await screenshot(page, 'tag-management-reordered');
});
