import type { Locator, Page } from '@playwright/test';
import { announcedLines, dragTakesKeys, expect, saveScreenshot, test } from './fixtures';

// Lists far longer than the window: the keyboard, drag and screen-reader rules hold on every row,
// while only the rows in view (and a few pinned ones) are drawn.
const COUNT = 5000;
const HANDLE = 'Drag to reorder, or press Enter to start keyboard reorder';
const title = (n: number) => `Task ${String(n).padStart(5, '0')}`;

async function mount(page: Page, body: 'flat' | 'tree') {
  test.slow();
  await page.evaluate(([count, kind]) => window.__kestrowTest?.mountLongGrid(count, kind), [COUNT, body] as const);
  const grid = page.getByRole(body === 'flat' ? 'grid' : 'group', { name: body === 'flat' ? 'Long list grid' : 'Long tree grid' });
  await expect(grid.getByRole('row', { name: title(1) })).toBeVisible({ timeout: 60_000 });
  return grid;
}

const drawnRows = (grid: Locator) => grid.locator('[data-task-id][role="row"]').count();
const announced = (page: Page) => announcedLines(page, 'polite');
const scroller = (page: Page) => page.getByTestId('task-grid-demo');

test('the flat grid draws a window of its rows, tells the whole size, and the keys reach every row', async ({ app }) => {
  const { page } = app;
  const grid = await mount(page, 'flat');
  await expect(grid).toHaveAttribute('aria-rowcount', String(COUNT + 1));
  expect(await drawnRows(grid)).toBeLessThan(80);
  const row = (n: number) => grid.getByRole('row', { name: title(n) });
  const duration = (n: number) => row(n).getByRole('button', { name: /^Duration: / });

  // The same control follows the arrows, and End reaches the last row, scrolled into view.
  await duration(1).focus();
  await page.keyboard.press('ArrowDown');
  await expect(duration(2)).toBeFocused();
  await page.keyboard.press('End');
  await expect(duration(COUNT)).toBeFocused();
  await expect(row(COUNT)).toHaveAttribute('aria-rowindex', String(COUNT + 1));
  await expect(row(COUNT)).toBeInViewport();
  expect(await drawnRows(grid)).toBeLessThan(80);
  await page.keyboard.press('ArrowUp');
  await expect(duration(COUNT - 1)).toBeFocused();
  // The focused row keeps its tab stop while the list scrolls away from it.
  await scroller(page).evaluate((element) => element.scrollTo({ top: 0 }));
  await expect(row(1)).toBeInViewport();
  await expect(duration(COUNT - 1)).toBeFocused();
  await page.keyboard.press('Home');
  await expect(duration(1)).toBeFocused();
  await expect(row(1)).toHaveAttribute('aria-rowindex', '2');
  await page.keyboard.press('ArrowUp');
  await expect(grid.getByRole('button', { name: /^Duration\. Click to sort/ })).toBeFocused();
  await page.keyboard.press('ArrowDown');
  await expect(duration(1)).toBeFocused();

  // Select all takes every task, not only the drawn ones.
  await page.getByRole('button', { name: 'Select', exact: true }).click();
  await page.getByRole('button', { name: 'Select all' }).click();
  await expect.poll(() => announced(page)).toContain(`${COUNT} tasks selected`);
  await scroller(page).evaluate((element) => element.scrollTo({ top: element.scrollHeight }));
  await expect(row(COUNT)).toHaveAttribute('aria-selected', 'true');
  await saveScreenshot(page, 'task-grid-long-end');
});

test('a flat row carried by the keyboard and by the pointer lands beyond the first screen', async ({ app }) => {
  const { page } = app;
  const grid = await mount(page, 'flat');
  const row = (n: number) => grid.getByRole('row', { name: title(n) });
  const titles = () => grid.locator('[role="row"][data-task-id]').evaluateAll((rows) => rows.map((r) => r.getAttribute('data-title')));

  // Keyboard: forty steps down, past the rows drawn when the drag began.
  await row(1).getByRole('button', { name: HANDLE }).focus();
  await page.keyboard.press('Space');
  await expect.poll(() => announced(page)).toContain(`Picked up ${title(1)}`);
  await expect(row(1).locator('xpath=..')).toHaveAttribute('data-dragging', 'true');
  await dragTakesKeys(page);
  // Each step lands before the next key, as at a person's pace: the rows ahead are drawn as it goes.
  for (let i = 1; i <= 40; i += 1) {
    await page.keyboard.press('ArrowDown');
    await expect(grid.locator('[data-drop-before]')).toHaveAttribute('data-row-index', String(i));
  }
  await expect.poll(() => announced(page)).toContain(`Over ${title(41)}`);
  await page.keyboard.press('Space');
  await expect.poll(() => announced(page)).toContain(`Moved ${title(1)} to position 41 of ${COUNT}`);
  await expect.poll(async () => (await titles()).indexOf(title(1)) - (await titles()).indexOf(title(41))).toBe(1);

  // Pointer: held at the bottom edge, the list scrolls, and the drop lands on a row that was not drawn.
  await scroller(page).evaluate((element) => element.scrollTo({ top: 0 }));
  await expect(row(2)).toBeInViewport();
  const grip = await row(2).getByRole('button', { name: HANDLE }).boundingBox();
  const box = await scroller(page).boundingBox();
  if (!grip || !box) throw new Error('rows are not laid out');
  await page.mouse.move(grip.x + grip.width / 2, grip.y + grip.height / 2);
  await page.mouse.down();
  await page.mouse.move(grip.x + grip.width / 2, grip.y + grip.height / 2 + 10, { steps: 3 });
  await page.mouse.move(grip.x + grip.width / 2, box.y + box.height - 4, { steps: 10 });
  await expect.poll(() => scroller(page).evaluate((element) => element.scrollTop), { timeout: 30_000 }).toBeGreaterThan(1500);
  await page.mouse.move(grip.x + grip.width / 2, box.y + box.height / 2, { steps: 5 });
  const marker = grid.locator('[data-drop-before]');
  await expect.poll(async () => Number(await marker.getAttribute('data-row-index'))).toBeGreaterThan(40);
  const target = Number(await marker.getAttribute('data-row-index'));
  await page.mouse.up();
  await expect.poll(() => announced(page)).toContain(`Moved ${title(2)} to position ${target + 1} of ${COUNT}`);
  await expect(row(2)).toHaveAttribute('aria-rowindex', String(target + 2));
});

test('the tree walks its rows in pre-order past the window, with levels, sizes and drags on any row', async ({ app }) => {
  const { page } = app;
  const tree = await mount(page, 'tree');
  expect(await drawnRows(tree)).toBeLessThan(80);
  const item = (n: number) => tree.getByRole('row', { name: title(n) });
  const checkbox = (n: number) => item(n).getByRole('checkbox');
  await expect(item(1)).toHaveAttribute('aria-level', '1');
  await expect(item(1)).toHaveAttribute('aria-setsize', String(COUNT / 10));
  await expect(item(2)).toHaveAttribute('aria-level', '2');
  await expect(item(3)).toHaveAttribute('aria-posinset', '2');

  await checkbox(1).focus();
  for (let i = 0; i < 60; i += 1) await page.keyboard.press('ArrowDown');
  await expect(checkbox(61)).toBeFocused();
  await expect(item(61)).toBeInViewport();
  await expect(item(61)).toHaveAttribute('aria-level', '1');
  await expect(item(61)).toHaveAttribute('aria-posinset', '7');
  // The header row counts first, so the whole size and each row's place are known past the window.
  const treegrid = tree.getByRole('treegrid', { name: 'Task tree' });
  await expect(treegrid).toHaveAttribute('aria-rowcount', String(COUNT + 1));
  await expect(item(61)).toHaveAttribute('aria-rowindex', '62');

  // A collapsed parent far down the list takes its rows out of the window's count.
  await item(61).getByRole('button', { name: 'Collapse' }).click();
  await expect(item(62)).toHaveCount(0);
  await expect(item(71)).toBeVisible();
  await expect(treegrid).toHaveAttribute('aria-rowcount', String(COUNT + 1 - 9));
  await expect(item(71)).toHaveAttribute('aria-rowindex', '63');
  await item(61).getByRole('button', { name: 'Expand' }).click();
  await expect(item(62)).toBeVisible();
  await expect(item(71)).toHaveAttribute('aria-rowindex', '72');

  // A row carried by the keyboard into a parent below the rows drawn when the drag began.
  await tree.evaluate(() => document.querySelector('[data-testid="task-grid-demo"]')?.scrollTo({ top: 0 }));
  await item(2).getByRole('button', { name: HANDLE }).focus();
  await page.keyboard.press('Enter');
  await expect(item(2).locator('xpath=..')).toHaveAttribute('data-dragging', 'true');
  const target = item(81).locator('xpath=..');
  // The zone the drag is over, as the tree marks it; each key waits for it to move, as at a person's pace.
  const zone = () =>
    page.evaluate(() => {
      const shell = document.querySelector('[data-drop-zone]');
      return shell ? `${shell.querySelector('[data-title]')?.getAttribute('data-title')}:${shell.getAttribute('data-drop-zone')}` : '';
    });
  const step = async (key: string) => {
    const before = await zone();
    await page.keyboard.press(key);
    await expect.poll(zone).not.toBe(before);
  };
  for (let i = 0; i < 400 && (await zone()) !== `${title(81)}:above`; i += 1) await step('ArrowDown');
  await step('ArrowRight');
  await expect(target).toHaveAttribute('data-drop-zone', 'child');
  await expect.poll(() => announced(page)).toContain(`Into ${title(81)}`);
  await page.keyboard.press('Enter');
  await expect.poll(() => announced(page)).toContain(`Moved under ${title(81)}`);
  await expect(item(2)).toHaveAttribute('aria-level', '2');
  // The move keeps the task's key: among its new siblings it stands where that key sorts, here first.
  await expect(item(2)).toHaveAttribute('aria-setsize', '10');
  await expect(item(2)).toHaveAttribute('aria-posinset', '1');
  await saveScreenshot(page, 'task-tree-long');
});
