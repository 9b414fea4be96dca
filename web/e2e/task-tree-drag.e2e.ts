import type { Locator, Page } from '@playwright/test';
import { announcedLines, dragTakesKeys, expect, saveScreenshot, test } from './fixtures';

const HANDLE = 'Drag to reorder, or press Enter to start keyboard reorder';

async function mountGarden(page: Page) {
  test.slow();
  await page.evaluate(() => window.__kestrowTest?.mountTaskGrids());
  const garden = page.getByRole('group', { name: 'Garden grid' });
  await expect(garden.getByRole('row', { name: 'Mend the fence' })).toBeVisible();
  return garden;
}

const row = (garden: Locator, title: string) => garden.getByRole('row', { name: title });
/** A row picked up from the keyboard takes the next keys only once the tree marks it as dragged. */
const pickedUp = (garden: Locator, title: string) => expect(row(garden, title).locator('xpath=..')).toHaveAttribute('data-dragging', 'true');
const handle = (garden: Locator, title: string) => row(garden, title).getByRole('button', { name: HANDLE });
const treeOrder = (garden: Locator) =>
  garden
    .locator('[role="row"][data-task-id]')
    .evaluateAll((rows) => rows.map((r) => `${r.getAttribute('aria-level')}:${r.getAttribute('data-title')}`));
const reload = (page: Page) => page.evaluate(() => window.__kestrowTest?.reloadTaskGrids());
const announced = (page: Page) => announcedLines(page, 'polite');

const START = ['1:Plant the beds', '2:Dig the soil', '2:Sow the seeds', '1:Mend the fence'];

/** Presses the pointer on a row's handle and carries it to a height (0 top, 1 bottom) of another row. */
async function dragTo(page: Page, garden: Locator, from: string, to: string, height: number, release = true) {
  const grip = await handle(garden, from).boundingBox();
  const target = await row(garden, to).boundingBox();
  if (!grip || !target) throw new Error('rows are not laid out');
  await page.mouse.move(grip.x + grip.width / 2, grip.y + grip.height / 2);
  await page.mouse.down();
  await page.mouse.move(grip.x + grip.width / 2, grip.y + grip.height / 2 + 8, { steps: 3 });
  await page.mouse.move(target.x + target.width / 2, target.y + target.height * height, { steps: 10 });
  if (release) await page.mouse.up();
}

async function undoByKeyboard(page: Page) {
  await page.locator('body').focus();
  await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
  await page.keyboard.press('Control+z');
}

test('a pointer drag puts a row into another and above a row of another list; each stays after a reload and Ctrl+Z takes it back', async ({
  app,
}) => {
  const { page } = app;
  const garden = await mountGarden(page);
  expect(await treeOrder(garden)).toEqual(START);

  await dragTo(page, garden, 'Mend the fence', 'Dig the soil', 0.5, false);
  await expect(row(garden, 'Dig the soil').locator('xpath=..')).toHaveAttribute('data-drop-zone', 'child');
  await expect.poll(() => announced(page)).toContain('Into Dig the soil');
  await saveScreenshot(page, 'task-tree-drag-into');
  await page.mouse.up();
  await expect.poll(() => announced(page)).toContain('Moved under Dig the soil');
  const into = ['1:Plant the beds', '2:Dig the soil', '3:Mend the fence', '2:Sow the seeds'];
  await expect.poll(() => treeOrder(garden)).toEqual(into);
  await reload(page);
  await expect.poll(() => treeOrder(garden)).toEqual(into);
  await undoByKeyboard(page);
  await expect.poll(() => treeOrder(garden)).toEqual(START);

  await dragTo(page, garden, 'Mend the fence', 'Sow the seeds', 0.12);
  await expect.poll(() => announced(page)).toContain('Moved Mend the fence to position 2 of 3');
  const above = ['1:Plant the beds', '2:Dig the soil', '2:Mend the fence', '2:Sow the seeds'];
  await expect.poll(() => treeOrder(garden)).toEqual(above);
  await reload(page);
  await expect.poll(() => treeOrder(garden)).toEqual(above);
  await saveScreenshot(page, 'task-tree-drag-above');
  await undoByKeyboard(page);
  await expect.poll(() => treeOrder(garden)).toEqual(START);
});

test('the keyboard carries a row into another and above another, with the product’s announcements', async ({ app }) => {
  const { page } = app;
  const garden = await mountGarden(page);

  await handle(garden, 'Mend the fence').focus();
  await page.keyboard.press('Space');
  await expect.poll(() => announced(page)).toContain('Picked up Mend the fence');
  await dragTakesKeys(page);
  await page.keyboard.press('ArrowUp');
  await expect.poll(() => announced(page)).toContain('Below Sow the seeds');
  await page.keyboard.press('ArrowRight');
  await expect.poll(() => announced(page)).toContain('Into Sow the seeds');
  await saveScreenshot(page, 'task-tree-keyboard-into');
  await page.keyboard.press('Space');
  await expect.poll(() => announced(page)).toContain('Moved under Sow the seeds');
  const into = ['1:Plant the beds', '2:Dig the soil', '2:Sow the seeds', '3:Mend the fence'];
  await expect.poll(() => treeOrder(garden)).toEqual(into);
  await reload(page);
  await expect.poll(() => treeOrder(garden)).toEqual(into);
  await undoByKeyboard(page);
  await expect.poll(() => treeOrder(garden)).toEqual(START);

  await handle(garden, 'Mend the fence').focus();
  await page.keyboard.press('Enter');
  await pickedUp(garden, 'Mend the fence');
  await dragTakesKeys(page);
  for (let i = 0; i < 3; i += 1) await page.keyboard.press('ArrowUp');
  await expect.poll(() => announced(page)).toContain('Above Sow the seeds');
  await page.keyboard.press('Enter');
  await expect.poll(() => announced(page)).toContain('Moved Mend the fence to position 2 of 3');
  const above = ['1:Plant the beds', '2:Dig the soil', '2:Mend the fence', '2:Sow the seeds'];
  await expect.poll(() => treeOrder(garden)).toEqual(above);
  await reload(page);
  await expect.poll(() => treeOrder(garden)).toEqual(above);
  await undoByKeyboard(page);
  await expect.poll(() => treeOrder(garden)).toEqual(START);

  // Escape puts the row down where it was.
  await handle(garden, 'Mend the fence').focus();
  await page.keyboard.press('Space');
  await pickedUp(garden, 'Mend the fence');
  await dragTakesKeys(page);
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('Escape');
  await expect.poll(() => announced(page)).toContain('Cancelled');
  expect(await treeOrder(garden)).toEqual(START);
});

test('a parent dropped into its own subtree is refused with a not-allowed cursor and writes nothing', async ({ app }) => {
  const { page } = app;
  const garden = await mountGarden(page);
  await dragTo(page, garden, 'Plant the beds', 'Sow the seeds', 0.5, false);
  await expect(garden.getByRole('treegrid', { name: 'Task tree' })).toHaveAttribute('data-drop-refused', 'true');
  const cursor = await row(garden, 'Sow the seeds').evaluate((element) => getComputedStyle(element).cursor);
  expect(cursor).toBe('not-allowed');
  await saveScreenshot(page, 'task-tree-drag-refused');
  await page.mouse.up();
  await expect(garden.getByRole('treegrid', { name: 'Task tree' })).not.toHaveAttribute('data-drop-refused', 'true');
  await reload(page);
  await expect.poll(() => treeOrder(garden)).toEqual(START);
  expect(await page.locator('[data-slot="toast"]').count()).toBe(0);
  expect((await announced(page)).some((line) => line.startsWith('Moved'))).toBe(false);
});
