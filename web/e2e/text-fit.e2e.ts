import type { Locator } from '@playwright/test';
import { artifactPath } from './artifacts';
import { expect, test } from './fixtures';
import { addToDaily, cutWithEllipsis } from './text-fit-checks';

test.describe.configure({ timeout: 120000 });

const WIDTHS = [1280, 390] as const;
const LONG_TITLE = 'Call the plumber about the kitchen tap and then book the annual boiler service '.repeat(3).trim();

/** Whether an input's placeholder fits inside its text area. */
function placeholderFits(input: Locator) {
  return input.evaluate((element: HTMLInputElement) => {
    const style = getComputedStyle(element);
    const context = document.createElement('canvas').getContext('2d');
    if (!context) throw new Error('no canvas');
    context.font = `${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
    const room = element.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    return context.measureText(element.placeholder).width <= room;
  });
}

for (const width of WIDTHS) {
  test(`at ${width} px a long title gives way: the toggle keeps its size and the title ends in an ellipsis`, async ({ app }) => {
    const { page } = app;
    await page.setViewportSize({ width, height: 800 });
    await addToDaily(page, LONG_TITLE);
    const row = page.getByRole('grid', { name: "Today's tasks" }).getByRole('row', { name: LONG_TITLE });
    const toggle = row.getByRole('checkbox');
    const box = await toggle.boundingBox();
    expect(box?.width).toBeGreaterThanOrEqual(24);
    expect((await toggle.locator('svg').boundingBox())?.width).toBeGreaterThanOrEqual(16);
    for (const button of await row.getByRole('button', { name: /^(View details|Row actions)/ }).all()) {
      expect((await button.boundingBox())?.width).toBeGreaterThanOrEqual(24);
    }
    expect(await cutWithEllipsis(row.getByRole('button', { name: /^Task title/ }))).toEqual({ cut: true, ellipsis: true });
    await page.screenshot({ path: artifactPath(`text-fit-daily-${width}.png`) });

    await row.getByRole('button', { name: 'View details' }).click();
    const detail = page.getByRole('region', { name: 'Task detail' });
    const detailToggle = detail.getByRole('checkbox', { name: `${LONG_TITLE}: active` });
    await expect(detailToggle).toBeVisible();
    expect((await detailToggle.boundingBox())?.width).toBeGreaterThanOrEqual(24);
    const dateField = detail.getByRole('textbox', { name: 'Planned date' });
    await expect(dateField).toHaveAttribute('placeholder', 'YYYY-MM-DD');
    expect(await placeholderFits(dateField)).toBe(true);
    await page.screenshot({ path: artifactPath(`text-fit-task-${width}.png`) });
  });
}

test('at 390 px a Daily title takes a second line, and the values under it are never cut short without an ellipsis', async ({ app }) => {
  const { page } = app;
  await page.setViewportSize({ width: 390, height: 800 });
  const today = page.getByRole('grid', { name: "Today's tasks" });
  const title = today.getByRole('row', { name: /^Click the eye icon/ }).getByRole('button', { name: /^Task title/ });
  await expect(title).toBeVisible();
  const words = title.locator('.title-cell-words');
  const lines = await words.evaluate((element) => element.clientHeight / parseFloat(getComputedStyle(element).lineHeight));
  expect(lines).toBeGreaterThanOrEqual(1.9);
  expect(await cutWithEllipsis(title)).toEqual({ cut: true, ellipsis: true });
  for (const value of await today.locator('.task-row-secondary .kit-cell-button').all()) {
    const fit = await cutWithEllipsis(value);
    expect(!fit.cut || fit.ellipsis, (await value.getAttribute('aria-label')) ?? '').toBe(true);
  }
  await page.screenshot({ path: artifactPath('text-fit-daily-two-lines-390.png') });
});

test('the Repeat column ends a cut rule summary in an ellipsis', async ({ app }) => {
  const { page } = app;
  await page.getByRole('navigation', { name: 'Sidebar navigation' }).getByRole('button', { name: 'Morning routine (example)' }).click();
  const repeat = page.getByRole('treegrid', { name: 'Task tree' }).getByRole('row', { name: 'Make the bed' }).getByRole('button', { name: /^Same day as previous\. Click to edit recurrence\.$/ });
  expect(await cutWithEllipsis(repeat)).toEqual({ cut: true, ellipsis: true });
  await page.screenshot({ path: artifactPath('text-fit-repeat-1280.png') });
});
