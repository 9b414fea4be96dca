import type { Locator, Page } from '@playwright/test';
import { artifactPath } from './artifacts';
import { announcedLines, dragTakesKeys, expect, test } from './fixtures';
import { addToDaily, cutWithEllipsis } from './text-fit-checks';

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

/** Plans nine tasks of the tutorial project, which is more than a day holds, and lands on the sort step. */
async function planOverCapacity(page: Page): Promise<Locator> {
  await page.getByRole('button', { name: 'Plan my day' }).click();
  const sheet = page.getByRole('dialog', { name: 'Plan your day' });
  await sheet.getByRole('listitem').filter({ hasText: 'Getting Started' }).getByRole('button', { name: /tasks \(click to edit\)$/ }).click();
  await sheet.getByRole('spinbutton', { name: 'Task count' }).fill('9');
  await sheet.getByRole('spinbutton', { name: 'Task count' }).press('Enter');
  await sheet.getByRole('button', { name: 'Apply' }).click();
  const sort = page.getByRole('dialog', { name: 'Sort what matters most' });
  await expect(sort).toBeVisible();
  return sort;
}

test('over capacity the sheet sorts the day, and Escape there still puts the day back', async ({ app }) => {
  const { page } = app;
  const before = await page.evaluate(() => window.__kestrowTest?.dailyTitles());
  const sort = await planOverCapacity(page);
  await expect(sort.getByText("That's a lot for one day. Take a moment to sort what matters most.")).toBeVisible();
  await expect(sort.getByRole('button', { name: 'Apply' })).toBeFocused();
  const grid = sort.getByRole('grid', { name: "Sort today's tasks" });
  const rows = grid.getByRole('row');
  await expect(rows.nth(2)).toBeVisible();
  await rows.nth(1).getByRole('button', { name: 'Drag to reorder, or press Enter to start keyboard reorder' }).focus();
  // The list takes the next key only once the row is picked up and over its new place.
  await page.keyboard.press('Space');
  await expect.poll(() => announcedLines(page, 'polite')).toContainEqual(expect.stringMatching(/^Picked up /));
  await dragTakesKeys(page);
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

const LONG_TITLE = 'Ring the garage about the winter tyres and ask whether they can also look at the wipers '.repeat(2).trim();

/** How far a box's content runs past its width. */
const sidewaysOverflow = (box: Locator) => box.evaluate((element) => element.scrollWidth - element.clientWidth);

for (const width of [1280, 390] as const) {
  test(`at ${width} px the sort step fits its box and keeps Apply and Back in view with the capacity panel open`, async ({ app }) => {
    const { page } = app;
    await page.setViewportSize({ width, height: 800 });
    await addToDaily(page, LONG_TITLE);
    const sort = await planOverCapacity(page);
    const grid = sort.getByRole('grid', { name: "Sort today's tasks" });
    const long = grid.getByRole('row', { name: LONG_TITLE });
    await expect(long).toBeVisible();

    // The title takes the row's room: a short one shows whole, a long one ends in an ellipsis.
    const title = long.getByRole('button', { name: /^Task title/ });
    expect(await cutWithEllipsis(title)).toEqual({ cut: true, ellipsis: true });
    const short = grid.getByRole('row', { name: 'Enter tasks' }).getByRole('button', { name: /^Task title/ });
    expect(await cutWithEllipsis(short)).toEqual({ cut: false, ellipsis: true });
    const rowBox = await long.boundingBox();
    const titleBox = await long.locator('[data-column="name"]').boundingBox();
    if (!rowBox || !titleBox) throw new Error('the row is not drawn');
    expect(titleBox.width).toBeGreaterThanOrEqual(rowBox.width / 2);
    expect(await sidewaysOverflow(grid)).toBeLessThanOrEqual(0);
    const body = sort.locator('.planning-sheet-body');
    expect(await sidewaysOverflow(body)).toBeLessThanOrEqual(0);
    await page.screenshot({ path: artifactPath(`planning-sort-${width}.png`) });
    // Picking the row up speaks its title cut as toasts cut it.
    await long.getByRole('button', { name: 'Drag to reorder, or press Enter to start keyboard reorder' }).focus();
    await page.keyboard.press('Space');
    await expect.poll(() => announcedLines(page, 'polite')).toContain(`Picked up ${LONG_TITLE.slice(0, 39)}…`);
    await page.keyboard.press('Space');

    await sort.getByRole('button', { name: 'Adjust capacity' }).click();
    const panel = sort.locator('#adjust-capacity-panel');
    await expect(panel).toBeVisible();
    // Opening the panel changes only the link's text inside the banner's status region.
    await expect(sort.getByRole('status')).toHaveText("That's a lot for one day. Take a moment to sort what matters most.Hide capacity controls");
    expect(await panel.evaluate((element) => element.closest('[aria-live], [role="status"], [role="log"], [role="alert"]'))).toBeNull();
    // The time threshold reads as the settings screen shows it.
    const time = panel.getByRole('group', { name: 'Stretch time threshold' });
    await expect(time.getByRole('button', { name: 'Stretch time threshold: 5.0h. Click to type a number.' })).toHaveText('5.0h');
    await time.getByRole('button', { name: 'Increase Stretch time threshold' }).click();
    await expect(time.getByRole('button', { name: /^Stretch time threshold: / })).toHaveText('5.5h');
    expect(await sidewaysOverflow(body)).toBeLessThanOrEqual(0);
    await expect(sort.getByRole('button', { name: 'Apply' })).toBeInViewport({ ratio: 1 });
    await expect(sort.getByRole('button', { name: 'Back' })).toBeInViewport({ ratio: 1 });
    await page.screenshot({ path: artifactPath(`planning-sort-capacity-${width}.png`) });

    // Escape in the threshold's box cancels the edit only; the sheet and its plan stay.
    await time.getByRole('button', { name: /^Stretch time threshold: / }).click();
    await time.getByRole('textbox', { name: 'Stretch time threshold' }).press('Escape');
    await expect.poll(() => announcedLines(page, 'polite')).toContain('Edit cancelled');
    await expect(time.getByRole('button', { name: /^Stretch time threshold: / })).toBeFocused();
    await expect(sort).toBeVisible();
  });
}
