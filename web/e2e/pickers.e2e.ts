import type { Page } from '@playwright/test';
import { artifactPath } from './artifacts';
import { announcedLines, expect, test } from './fixtures';

async function mountRows(page: Page): Promise<string[]> {
  const titles = await page.evaluate(() => window.__kestrowTest?.mountPickersDemo() ?? Promise.resolve([]));
  expect(titles.length).toBeGreaterThan(1);
  await expect(page.getByTestId('pickers-demo').getByRole('row', { name: titles[0] })).toBeVisible();
  return titles;
}

// A guard against a hang on a busy machine, not a speed goal.
test.describe.configure({ timeout: 120_000 });

const heard = (page: Page, line: string) => expect.poll(() => announcedLines(page, 'polite')).toContain(line);

test('a project is created and another picked, by keyboard', async ({ app }) => {
  const { page } = app;
  const [title] = await mountRows(page);
  const row = page.getByTestId('pickers-demo').getByRole('row', { name: title });
  const cell = row.getByRole('button', { name: /^Project: / });
  await cell.focus();
  await page.keyboard.press('Enter');
  const picker = page.getByRole('dialog', { name: 'Project picker' });
  const input = picker.getByRole('combobox', { name: 'Project…' });
  await expect(input).toBeFocused();
  await page.keyboard.type('Zephyr trip');
  await expect(picker.getByRole('option', { name: 'Create new project: "Zephyr trip"' })).toBeVisible();
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await expect(picker).toHaveCount(0);
  await expect(row.getByRole('button', { name: 'Project: Zephyr trip, click to change' })).toBeVisible();

  await row.getByRole('button', { name: 'Project: Zephyr trip, click to change' }).focus();
  await page.keyboard.press('Enter');
  await expect(picker.getByRole('button', { name: 'Move to Inbox (clear Zephyr trip)' })).toBeVisible();
  await expect(input).toBeFocused();
  await page.keyboard.type('zep');
  await expect(picker.getByRole('option', { name: 'Create new project: "zep"' })).toBeVisible();
  await expect(picker.getByRole('option', { name: 'Zephyr trip' })).toHaveCount(0);
  await page.keyboard.press('Control+A');
  await page.keyboard.press('Backspace');
  const first = picker.getByRole('option').first();
  const name = (await first.textContent()) ?? '';
  await page.screenshot({ path: artifactPath('pickers-project.png') });
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await expect(row.getByRole('button', { name: `Project: ${name}, click to change` })).toBeVisible();
});

test('a tag is created and added, then removed, by keyboard', async ({ app }) => {
  const { page } = app;
  const [title] = await mountRows(page);
  const row = page.getByTestId('pickers-demo').getByRole('row', { name: title });
  await row.getByRole('button', { name: /^(No tags|Tags: )/ }).focus();
  await page.keyboard.press('Enter');
  const popover = page.getByRole('dialog', { name: 'Edit tags' });
  await expect(popover.getByRole('textbox', { name: 'Add tag...' })).toBeFocused();
  await page.keyboard.type('Errand');
  await page.keyboard.press('Enter');
  await heard(page, 'Created and tagged: errand');
  await expect(popover.getByRole('button', { name: 'Remove tag errand' })).toBeVisible();
  await expect(row.getByRole('button', { name: /^Tags: .*errand.* — click to edit$/ })).toBeVisible();
  await page.screenshot({ path: artifactPath('pickers-tags.png') });

  await page.keyboard.press('Shift+Tab');
  await expect(popover.getByRole('button', { name: 'Remove tag errand' })).toBeFocused();
  await page.keyboard.press('Enter');
  await heard(page, 'Removed tag: errand');
  await expect(popover.getByRole('button', { name: 'Remove tag errand' })).toHaveCount(0);
  await page.keyboard.press('Escape');
  await expect(popover).toHaveCount(0);
  await expect(row.getByRole('button', { name: /errand/ })).toHaveCount(0);
});

test('a blocker is added and cleared by keyboard', async ({ app }) => {
  const { page } = app;
  const [title] = await mountRows(page);
  const row = page.getByTestId('pickers-demo').getByRole('row', { name: title });
  await row.getByRole('button', { name: /^Conditions: / }).focus();
  await page.keyboard.press('Enter');
  const popover = page.getByRole('dialog', { name: 'Conditions' });
  await expect(popover.getByRole('switch', { name: 'Blocked: off. Click to toggle.' })).toBeFocused();
  await page.keyboard.press('Space');
  await expect(popover.getByRole('textbox', { name: 'Search tasks or type reason...' })).toBeFocused();
  await page.keyboard.type('landlord reply');
  await page.keyboard.press('Enter');
  await heard(page, 'Blocked: landlord reply');
  await expect(popover.getByRole('button', { name: 'Remove landlord reply' })).toBeVisible();
  await expect(popover.getByRole('switch', { name: 'Blocked: on. Click to toggle.' })).toBeVisible();
  await expect(row.getByRole('button', { name: /^Conditions: blocked/ })).toBeVisible();
  await page.screenshot({ path: artifactPath('pickers-conditions.png') });

  await popover.getByRole('switch', { name: 'Blocked: on. Click to toggle.' }).focus();
  await page.keyboard.press('Space');
  await heard(page, 'Blocked condition cleared');
  await expect(popover.getByRole('switch', { name: 'Blocked: off. Click to toggle.' })).toBeVisible();
});

test('a row action runs from its menu and shows its toast', async ({ app }) => {
  const { page } = app;
  const [title] = await mountRows(page);
  const row = page.getByTestId('pickers-demo').getByRole('row', { name: title });
  await row.getByRole('button', { name: `Row actions: ${title}. Current state: active.` }).focus();
  await page.keyboard.press('Enter');
  const menu = page.getByRole('menu', { name: `Row actions for ${title}` });
  await expect(menu.getByRole('menuitem')).toHaveText(['Done', 'Cancelled', 'Delete']);
  await expect(menu.getByRole('menuitem', { name: 'Done' })).toBeFocused();
  await page.screenshot({ path: artifactPath('pickers-row-actions-menu.png') });
  await page.keyboard.press('Enter');
  const toast = page.locator('[data-slot="toast"]');
  // A long title is cut short in the toast.
  await expect(toast).toContainText(`Marked ${(title ?? '').slice(0, 20)}`);
  await expect(toast.getByRole('button', { name: 'Undo' })).toBeVisible();
  await expect(row.getByRole('button', { name: `Row actions: ${title}. Current state: completed.` })).toBeVisible();
  await page.screenshot({ path: artifactPath('pickers-row-actions-toast.png') });
});

test('the current energy is chosen by keyboard, and Off hides the picker', async ({ app }) => {
  const { page } = app;
  await mountRows(page);
  // The Daily header beneath carries the same pill; this one is the demo's.
  const demo = page.getByTestId('pickers-demo');
  await demo.getByRole('button', { name: 'Set energy level' }).focus();
  await page.keyboard.press('Enter');
  const menu = page.getByRole('menu', { name: 'Energy' });
  await expect(menu.getByRole('menuitemradio', { name: 'Skip' })).toBeFocused();
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await expect(demo.getByRole('button', { name: 'Energy: Medium' })).toBeVisible();
  await demo.getByRole('button', { name: 'Energy: Medium' }).focus();
  await page.keyboard.press('Enter');
  await expect(menu.getByRole('menuitemradio', { name: 'Medium' })).toHaveAttribute('aria-checked', 'true');
  await page.screenshot({ path: artifactPath('pickers-energy.png') });
  await page.keyboard.press('ArrowUp');
  await expect(menu.getByRole('menuitem', { name: 'Off' })).toBeFocused();
  await page.keyboard.press('Enter');
  await expect(page.getByRole('button', { name: /^(Energy: |Set energy level)/ })).toHaveCount(0);
});

test('in a real task grid the row actions menu runs a status change by keyboard', async ({ app }) => {
  const { page } = app;
  await page.evaluate(() => window.__kestrowTest?.mountTaskGrids());
  const row = page.getByRole('grid', { name: 'Errands grid' }).getByRole('row', { name: 'Buy stamps' });
  await expect(row).toBeVisible();

  await row.getByRole('button', { name: 'Row actions: Buy stamps. Current state: active.' }).focus();
  await page.keyboard.press('Enter');
  const menu = page.getByRole('menu', { name: 'Row actions for Buy stamps' });
  await expect(menu.getByRole('menuitem', { name: 'Done' })).toBeFocused();
  await page.keyboard.press('ArrowDown');
  await expect(menu.getByRole('menuitem', { name: 'Cancelled' })).toBeFocused();
  await page.keyboard.press('Enter');
  await expect(page.locator('[data-slot="toast"]')).toContainText('Cancelled Buy stamps.');
  await page.screenshot({ path: artifactPath('pickers-grid-row-action.png') });
});
