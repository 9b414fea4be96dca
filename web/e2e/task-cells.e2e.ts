import type { Page } from '@playwright/test';
import { artifactPath } from './artifacts';
import { announcedLines, expect, test } from './fixtures';

async function errandsRow(page: Page, title: string) {
  await page.evaluate(() => window.__kestrowTest?.mountTaskGrids());
  const row = page.getByRole('grid', { name: 'Errands grid' }).getByRole('row', { name: new RegExp(`^${title}`) });
  await expect(row).toBeVisible();
  return row;
}

test('Space cycles a cell, Shift+Space steps back, and Shift+click edits the duration', async ({ app }) => {
  const { page } = app;
  const row = await errandsRow(page, 'Buy stamps');

  const energy = row.getByRole('button', { name: /^Energy level: / });
  await energy.focus();
  await page.keyboard.press('Space');
  await expect(row.getByRole('button', { name: /^Energy level: Low energy\./ })).toBeVisible();
  await page.keyboard.press('Space');
  await expect(row.getByRole('button', { name: /^Energy level: Medium energy\./ })).toBeFocused();
  await page.keyboard.press('Shift+Space');
  await expect(row.getByRole('button', { name: /^Energy level: Low energy\./ })).toBeFocused();
  await expect.poll(() => announcedLines(page, 'polite')).toContain('Energy level: Low');

  const duration = row.getByRole('button', { name: /^Duration: / });
  await duration.focus();
  await page.keyboard.press('Space');
  await expect(row.getByRole('button', { name: /^Duration: 10m\./ })).toBeFocused();

  await row.getByRole('button', { name: /^Duration: / }).click({ modifiers: ['Shift'] });
  const input = row.getByRole('textbox', { name: 'Edit Duration — type minutes (30), hours (1h), or mixed (1h30m)' });
  await expect(input).toBeFocused();
  await page.keyboard.type('1h30m');
  await page.keyboard.press('Enter');
  const shown = row.getByRole('button', { name: /^Duration: 1h 30m\./ });
  await expect(shown).toHaveText('1h 30m');
  await expect(shown).toBeFocused();
  await expect.poll(() => announcedLines(page, 'polite')).toContain('Duration updated');
  await page.evaluate(() => window.__kestrowTest?.reloadTaskGrids());
  await expect(row.getByRole('button', { name: /^Duration: 1h 30m\./ })).toBeVisible();
  await page.screenshot({ path: artifactPath('task-cells-cycled.png'), fullPage: true });
});

test('a first due date asks whether it is a hard deadline; Escape takes the default', async ({ app }) => {
  const { page } = app;
  const row = await errandsRow(page, 'Call the plumber');
  const cell = row.getByRole('button', { name: 'No date — click to set' });
  await cell.focus();
  await page.keyboard.press('Enter');
  const input = row.getByRole('textbox', { name: 'Edit date' });
  await expect(input).toBeFocused();
  await expect(input).toHaveAttribute('placeholder', 'YYYY-MM-DD');
  // An incomplete date writes nothing.
  await page.keyboard.type('2026-12');
  await page.keyboard.press('Enter');
  await expect.poll(() => announcedLines(page, 'polite')).toContain('Date not saved — please enter a complete date');
  await expect(row.getByRole('button', { name: 'No date — click to set' })).toBeFocused();
  await page.keyboard.press('Enter');
  await page.keyboard.type('2026-12-24');
  // The whole date is in view, year included.
  expect(await input.evaluate((field: HTMLInputElement) => field.scrollWidth <= field.clientWidth)).toBe(true);
  await page.keyboard.press('Enter');

  const question = page.getByRole('dialog', { name: 'Choose date type' });
  await expect(question).toContainText('Is this a hard deadline?');
  await expect(question.getByRole('button', { name: 'Due date' })).toBeFocused();
  await page.screenshot({ path: artifactPath('task-cells-date-type.png'), fullPage: true });

  await page.keyboard.press('Escape');
  await expect(question).toHaveCount(0);
  await expect(page.getByRole('grid', { name: 'Errands grid' }).getByRole('row', { name: /^Call the plumber, Due: / })).toBeVisible();
  await expect(row.getByRole('button', { name: /^Due: .*, click to edit$/ })).toBeFocused();
  await expect.poll(() => announcedLines(page, 'polite')).toContainEqual(expect.stringMatching(/^Due date set to /));
});

test('Escape closes the popover on top only and hands focus back to its trigger; the next Escape goes to the toast', async ({ app }) => {
  const { page } = app;
  const row = await errandsRow(page, 'Water the plants');
  await page.evaluate(() => window.__kestrowTest?.showToast('error', 'Saved the list', true));
  await expect(page.locator('[data-slot="toast"]', { hasText: 'Saved the list' })).toBeVisible();

  await row.getByRole('button', { name: 'No date — click to set' }).focus();
  await page.keyboard.press('Enter');
  await row.getByLabel('Edit date').fill('2026-12-28');
  await page.keyboard.press('Enter');
  const question = page.getByRole('dialog', { name: 'Choose date type' });
  await expect(question).toBeVisible();
  await page.keyboard.press('Tab');
  await expect(question.getByRole('button', { name: 'Planned' })).toBeFocused();

  await page.keyboard.press('Escape');
  await expect(question).toHaveCount(0);
  await expect(page.locator('[data-slot="toast"]', { hasText: 'Saved the list' })).toBeVisible();
  await expect(row.getByRole('button', { name: /^Due: .*, click to edit$/ })).toBeFocused();
  await page.screenshot({ path: artifactPath('task-cells-escape.png'), fullPage: true });

  await page.keyboard.press('Escape');
  await expect(page.locator('[data-slot="toast"]', { hasText: 'Saved the list' })).toHaveCount(0);
});

test('a pointer answer to the deadline question leaves focus on the date cell', async ({ app }) => {
  const { page } = app;
  const grid = page.getByRole('grid', { name: 'Errands grid' });
  const question = page.getByRole('dialog', { name: 'Choose date type' });
  const cases = [
    { title: 'Call the plumber', answer: 'Planned', shown: /^Planned: .*, click to edit$/ },
    { title: 'Water the plants', answer: 'Due date', shown: /^Due: .*, click to edit$/ },
  ];
  for (const { title, answer, shown } of cases) {
    const row = await errandsRow(page, title);
    await row.getByRole('button', { name: 'No date — click to set' }).click();
    await row.getByRole('textbox', { name: 'Edit date' }).fill('2026-12-29');
    await page.keyboard.press('Enter');
    await question.getByRole('button', { name: answer }).click();
    await expect(question).toHaveCount(0);
    await expect(grid.getByRole('row', { name: new RegExp(`^${title}`) }).getByRole('button', { name: shown })).toBeFocused();
  }
});
