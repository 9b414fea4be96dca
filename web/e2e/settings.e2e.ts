import type { Page } from '@playwright/test';
import { artifactPath } from './artifacts';
import { announcedLines, expect, test } from './fixtures';

async function openSettings(page: Page) {
  await page.locator('body').focus();
  await page.keyboard.press('g');
  await page.keyboard.press('s');
  const screen = page.getByRole('region', { name: 'Settings' });
  await expect(screen.getByRole('heading', { level: 2, name: 'Domains' })).toBeVisible();
  return screen;
}

test('a domain is created, renamed, coloured, ordered and removed, and undo brings it back', async ({ app }) => {
  test.setTimeout(120000);
  const { page } = app;
  const screen = await openSettings(page);
  await expect(screen.getByText('No domains yet. Domains add color coding to your projects. Add them later if you want.')).toBeVisible();

  await screen.getByRole('button', { name: '+ Add' }).focus();
  await page.keyboard.press('Enter');
  const nameBox = screen.getByRole('textbox', { name: 'Domain name' });
  await expect(nameBox).toBeFocused();
  await page.keyboard.type('Work');
  await page.keyboard.press('Enter');
  await expect(screen.getByRole('button', { name: 'Color: Blue. Click to change.' })).toBeVisible();

  await screen.getByRole('button', { name: '+ Add' }).focus();
  await page.keyboard.press('Enter');
  await expect(nameBox).toBeFocused();
  await page.keyboard.type('Home');
  await page.keyboard.press('Enter');
  const list = screen.getByRole('list', { name: 'Domains' });
  await expect(list.getByRole('button', { name: /Press Enter to edit/ })).toHaveText(['Work', 'Home']);
  await expect(list.getByRole('button', { name: 'Color: Green. Click to change.' })).toBeVisible();

  // The sidebar lists domains by name, with the projects that have none under Other.
  const projects = page.getByRole('navigation', { name: 'Sidebar navigation' }).getByRole('region', { name: 'Projects' });
  await expect(projects.locator('.sidebar-group-header')).toHaveText(['Home', 'Work', 'Other'].map((t) => new RegExp(`^${t}`)));
  await expect(projects.getByText('No projects yet')).toHaveCount(2);

  // A colour from the keyboard.
  await list.getByRole('button', { name: 'Color: Green. Click to change.' }).focus();
  await page.keyboard.press('Enter');
  await expect(page.getByRole('button', { name: 'Green (selected)' })).toBeFocused();
  await page.getByRole('button', { name: 'Red', exact: true }).focus();
  await page.keyboard.press('Enter');
  await expect(list.getByRole('button', { name: 'Color: Red. Click to change.' })).toBeFocused();

  // Renaming an existing one.
  await list.getByRole('button', { name: 'Domain name. Press Enter to edit.' }).first().focus();
  await page.keyboard.press('Enter');
  await page.keyboard.press('Control+a');
  await page.keyboard.type('Job');
  await page.keyboard.press('Enter');
  await expect(list.getByRole('button', { name: /Press Enter to edit/ })).toHaveText(['Job', 'Home']);
  await page.screenshot({ path: artifactPath('settings-domains.png'), fullPage: true });

  await list.getByRole('button', { name: 'Remove Job' }).focus();
  await page.keyboard.press('Enter');
  await expect(list.getByRole('button', { name: /Press Enter to edit/ })).toHaveText(['Home']);
  // Ctrl+Z from the page undoes the removal.
  await page.locator('body').focus();
  await page.keyboard.press('Control+z');
  await expect(list.getByRole('button', { name: /Press Enter to edit/ })).toHaveText(['Job', 'Home']);
  await expect.poll(() => announcedLines(page, 'polite')).toContain('Undone: Removed Job');
  await page.keyboard.press('Control+y');
  await expect(list.getByRole('button', { name: /Press Enter to edit/ })).toHaveText(['Home']);
});

test('preference controls write at once: steppers hold their range, reset asks first', async ({ app }) => {
  test.setTimeout(120000);
  const { page } = app;
  const screen = await openSettings(page);
  const count = screen.getByRole('group', { name: 'Stretch count threshold' });
  await count.getByRole('button', { name: /Click to type a number/ }).click();
  const countBox = count.getByRole('textbox', { name: 'Stretch count threshold' });
  await countBox.fill('25');
  await page.keyboard.press('Enter');
  await expect(count.getByRole('button', { name: 'Stretch count threshold: 20. Click to type a number.' })).toBeFocused();
  await expect(count.getByRole('button', { name: 'Increase Stretch count threshold' })).toBeDisabled();

  const time = screen.getByRole('group', { name: 'Stretch time threshold' });
  await time.getByRole('button', { name: /Click to type a number/ }).click();
  await page.keyboard.press('Control+a');
  await page.keyboard.type('3a01');
  await expect(time.getByRole('textbox')).toHaveValue('301');
  await page.keyboard.press('Enter');
  await expect(time.getByRole('button', { name: 'Stretch time threshold: 5.0h. Click to type a number.' })).toBeVisible();

  await time.getByRole('button', { name: /Click to type a number/ }).click();
  await page.keyboard.press('Control+a');
  await page.keyboard.press('Backspace');
  await page.keyboard.press('Enter');
  await expect.poll(() => announcedLines(page, 'polite')).toContain('Edit cancelled');
  await expect(time.getByRole('button', { name: 'Stretch time threshold: 5.0h. Click to type a number.' })).toBeVisible();

  const taskDefaults = screen.locator('section', { has: page.getByRole('heading', { name: 'Task Defaults' }) });
  await taskDefaults.getByRole('switch', { name: 'Tag inheritance' }).click();
  await expect(taskDefaults.getByRole('switch', { name: 'Tag inheritance' })).toHaveAttribute('aria-checked', 'false');
  await taskDefaults.getByRole('button', { name: 'Reset to defaults' }).click();
  const question = page.getByRole('alertdialog', { name: 'Reset task_defaults settings to defaults?' });
  await expect(question).toBeVisible();
  await question.getByRole('button', { name: 'Yes' }).click();
  await expect(taskDefaults.getByRole('switch', { name: 'Tag inheritance' })).toHaveAttribute('aria-checked', 'true');

  // Outside the desktop shell the Data section starts with the diagnostics.
  const data = screen.locator('section', { has: page.getByRole('heading', { name: 'Data' }) });
  await expect(data.locator('.settings-row-label').first()).toHaveText('Diagnostics');

  // No updater here: the check ends, and never claims the version is the latest.
  await screen.getByRole('button', { name: 'Check for updates' }).click();
  await expect(screen.getByRole('button', { name: 'Check for updates' })).toBeEnabled();
  const status = screen.locator('[data-slot="version-row"] [role="status"]');
  await expect(status).not.toHaveText("You're on the latest version.");
  await expect(status).not.toHaveText('Checking...');
  await page.screenshot({ path: artifactPath('settings-screen.png'), fullPage: true });
});
