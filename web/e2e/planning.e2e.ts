import { artifactPath } from './artifacts';
import { announcedLines, expect, test } from './fixtures';

// The machine that runs these is shared and slow; each flow needs more than the default.
test.describe.configure({ timeout: 120000 });

test('Escape discards the planning session and leaves the day as it was', async ({ app }) => {
  const { page } = app;
  const before = await page.evaluate(() => window.__kestrowTest?.dailyTitles());
  await page.getByRole('button', { name: 'Plan my day' }).click();
  const sheet = page.getByRole('dialog', { name: 'Plan your day' });
  await expect(sheet).toBeVisible();
  await expect(sheet).toHaveAccessibleDescription('Pick projects, routines, and filters that are active today.');
  await expect(sheet.getByRole('button', { name: 'Projects, 1 selected' })).toHaveAttribute('aria-expanded', 'true');

  // Leave out the tutorial project, then walk away from the sheet.
  await sheet.getByRole('switch', { name: 'Getting Started: included' }).click();
  await expect(sheet.getByRole('switch', { name: 'Getting Started: excluded' })).toBeVisible();
  await page.screenshot({ path: artifactPath('planning-picker.png') });
  await page.keyboard.press('Escape');

  await expect(sheet).toHaveCount(0);
  await expect.poll(() => announcedLines(page, 'polite')).toContain('Discarded');
  expect(await page.evaluate(() => window.__kestrowTest?.dailyTitles())).toEqual(before);
});

test('a plan within capacity closes the sheet at once with "Applied"', async ({ app }) => {
  const { page } = app;
  await page.getByRole('button', { name: 'Plan my day' }).click();
  const sheet = page.getByRole('dialog', { name: 'Plan your day' });
  await sheet.getByRole('button', { name: 'Routines, 0 selected' }).click();
  await expect(sheet.getByRole('button', { name: 'Projects, 1 selected' })).toHaveAttribute('aria-expanded', 'false');
  await sheet.getByRole('switch', { name: 'Morning routine (example): excluded' }).click();
  await sheet.getByRole('button', { name: 'Apply' }).click();

  await expect(sheet).toHaveCount(0);
  await expect.poll(() => announcedLines(page, 'polite')).toContain('Applied');
  await expect.poll(async () => (await page.evaluate(() => window.__kestrowTest?.dailyTitles()))?.length).toBeGreaterThanOrEqual(3);
  await page.screenshot({ path: artifactPath('planning-applied.png') });
});

test('the task count stepper stops at its bounds and its field keeps Escape to itself', async ({ app }) => {
  const { page } = app;
  await page.getByRole('button', { name: 'Plan my day' }).click();
  const sheet = page.getByRole('dialog', { name: 'Plan your day' });
  const value = sheet.getByRole('button', { name: /tasks \(click to edit\)$/ });
  await value.click();
  const field = sheet.getByRole('spinbutton', { name: 'Task count' });
  await field.fill('12');
  await field.press('Enter');
  await expect(sheet.getByRole('button', { name: '9 tasks (click to edit)' })).toBeVisible();
  await expect(sheet.getByRole('button', { name: 'More tasks' })).toBeDisabled();

  await sheet.getByRole('button', { name: '9 tasks (click to edit)' }).click();
  await sheet.getByRole('spinbutton', { name: 'Task count' }).press('Escape');
  await expect.poll(() => announcedLines(page, 'polite')).toContain('Cancelled, kept at 9');
  await expect(sheet).toBeVisible();
  await page.keyboard.press('Escape');
  await expect(sheet).toHaveCount(0);
});

test('over capacity the sheet sorts the day, and Escape there still puts the day back', async ({ app }) => {
  const { page } = app;
  const before = await page.evaluate(() => window.__kestrowTest?.dailyTitles());
  await page.getByRole('button', { name: 'Plan my day' }).click();
  const sheet = page.getByRole('dialog', { name: 'Plan your day' });
  await sheet.getByRole('button', { name: /tasks \(click to edit\)$/ }).click();
  await sheet.getByRole('spinbutton', { name: 'Task count' }).fill('9');
  await sheet.getByRole('spinbutton', { name: 'Task count' }).press('Enter');
  await sheet.getByRole('button', { name: 'Apply' }).click();

  const sort = page.getByRole('dialog', { name: 'Sort what matters most' });
  await expect(sort).toBeVisible();
  await expect(sort.getByText("That's a lot for one day. Take a moment to sort what matters most.")).toBeVisible();
  await expect(sort.getByRole('button', { name: 'Apply' })).toBeFocused();
  const grid = sort.getByRole('grid', { name: "Sort today's tasks" });
  const rows = grid.getByRole('row');
  await expect(rows.nth(2)).toBeVisible();
  await rows.nth(1).getByRole('button', { name: 'Drag to reorder, or press Enter to start keyboard reorder' }).focus();
  // The list takes the next key only once the row is picked up and over its new place.
  await page.keyboard.press('Space');
  await expect.poll(() => announcedLines(page, 'polite')).toContainEqual(expect.stringMatching(/^Picked up /));
  await page.keyboard.press('ArrowDown');
  await expect.poll(() => announcedLines(page, 'polite')).toContainEqual(expect.stringMatching(/^Over /));
  await page.keyboard.press('Space');
  await sort.getByRole('button', { name: 'Adjust capacity' }).click();
  await expect(sort.locator('#adjust-capacity-panel')).toBeVisible();
  await page.screenshot({ path: artifactPath('planning-sort-step.png') });

  await sort.getByRole('button', { name: 'Done' }).focus();
  await page.keyboard.press('Escape');
  await expect(sort).toHaveCount(0);
  await expect.poll(() => announcedLines(page, 'polite')).toContain('Discarded');
  await expect.poll(() => page.evaluate(() => window.__kestrowTest?.dailyTitles())).toEqual(before);
});
