import type { Locator, Page } from '@playwright/test';
import { artifactPath } from './artifacts';
import { announcedLines, dragTakesKeys, expect, test } from './fixtures';

async function mount(page: Page) {
  // Each flow seeds two projects and reloads the rows several times; shared machines need the room.
  test.slow();
  await page.evaluate(() => window.__kestrowTest?.mountTaskGrids());
  const errands = page.getByRole('grid', { name: 'Errands grid' });
  await expect(errands.getByRole('row', { name: 'Buy stamps' })).toBeVisible();
  return { errands, garden: page.getByRole('group', { name: 'Garden grid' }) };
}

const titles = (grid: Locator) => grid.locator('[role="row"][data-task-id]').evaluateAll((rows) => rows.map((row) => row.getAttribute('data-title')));

const reload = (page: Page) => page.evaluate(() => window.__kestrowTest?.reloadTaskGrids());

test('a header sort is announced and rewrites the stored order', async ({ app }) => {
  const { page } = app;
  const { errands } = await mount(page);
  const name = errands.getByRole('button', { name: 'Name. Click to sort' });
  await name.focus();
  await page.keyboard.press('Enter');
  await expect.poll(() => announcedLines(page, 'polite')).toContain('Sorted by Name ascending');
  await page.keyboard.press('Enter');
  await expect.poll(() => announcedLines(page, 'polite')).toContain('Sorted by Name descending');
  await expect.poll(() => titles(errands)).toEqual(['Water the plants', 'Call the plumber', 'Buy stamps']);
  await reload(page);
  await expect.poll(() => titles(errands)).toEqual(['Water the plants', 'Call the plumber', 'Buy stamps']);
  await page.screenshot({ path: artifactPath('task-grid-sorted.png'), fullPage: true });
});

test('rows move by keyboard from the drag handle and by pointer, and keep their place on reload', async ({ app }) => {
  const { page } = app;
  const { errands } = await mount(page);
  const handle = (title: string) =>
    errands.getByRole('row', { name: title }).getByRole('button', { name: 'Drag to reorder, or press Enter to start keyboard reorder' });

  await handle('Buy stamps').focus();
  await page.keyboard.press('Space');
  await expect.poll(() => announcedLines(page, 'polite')).toContain('Picked up Buy stamps');
  await dragTakesKeys(page);
  await page.keyboard.press('ArrowDown');
  await expect.poll(() => announcedLines(page, 'polite')).toContain('Over Call the plumber');
  await page.keyboard.press('Space');
  await expect.poll(() => announcedLines(page, 'polite')).toContain('Moved Buy stamps to position 2 of 3');
  await expect.poll(() => titles(errands)).toEqual(['Call the plumber', 'Buy stamps', 'Water the plants']);
  await reload(page);
  await expect.poll(() => titles(errands)).toEqual(['Call the plumber', 'Buy stamps', 'Water the plants']);

  const from = await handle('Water the plants').boundingBox();
  const to = await errands.getByRole('row', { name: 'Call the plumber' }).boundingBox();
  if (!from || !to) throw new Error('rows are not laid out');
  await page.mouse.move(from.x + from.width / 2, from.y + from.height / 2);
  await page.mouse.down();
  await page.mouse.move(from.x + from.width / 2, from.y - 10, { steps: 4 });
  await page.mouse.move(from.x + from.width / 2, to.y + 4, { steps: 8 });
  await page.mouse.up();
  await expect.poll(() => announcedLines(page, 'polite')).toContain('Moved Water the plants to position 1 of 3');
  await expect.poll(() => titles(errands)).toEqual(['Water the plants', 'Call the plumber', 'Buy stamps']);
  await reload(page);
  await expect.poll(() => titles(errands)).toEqual(['Water the plants', 'Call the plumber', 'Buy stamps']);
  await page.screenshot({ path: artifactPath('task-grid-reordered.png'), fullPage: true });
});

test('focus roves across rows at the same control and steps into the header and back', async ({ app }) => {
  const { page } = app;
  const { errands } = await mount(page);
  const checkbox = (title: string) => errands.getByRole('row', { name: title }).getByRole('checkbox');
  await expect(errands.locator('[role="row"][data-task-id] [tabindex="0"]').first()).toBeAttached();
  const rowsWithTabStop = () =>
    errands.locator('[role="row"][data-task-id]').evaluateAll((rows) => rows.filter((row) => row.querySelector('[tabindex="0"]')).length);
  expect(await rowsWithTabStop()).toBe(1);

  await checkbox('Buy stamps').focus();
  await page.keyboard.press('ArrowDown');
  await expect(checkbox('Call the plumber')).toBeFocused();
  await page.keyboard.press('End');
  await expect(checkbox('Water the plants')).toBeFocused();
  expect(await rowsWithTabStop()).toBe(1);
  await page.keyboard.press('Home');
  await expect(checkbox('Buy stamps')).toBeFocused();
  await page.keyboard.press('ArrowUp');
  const inHeader = () => page.evaluate(() => document.activeElement?.closest('[role="row"]')?.getAttribute('aria-label') ?? '');
  await expect.poll(inHeader).toBe('Errands column headers');
  await page.keyboard.press('ArrowDown');
  await expect.poll(() => page.evaluate(() => document.activeElement?.closest('[data-task-id]')?.getAttribute('data-title'))).toBe('Buy stamps');

  // Shift+Tab on a row's first control goes to the last control of the row above.
  await errands
    .getByRole('row', { name: 'Call the plumber' })
    .evaluate((row) =>
      [...row.querySelectorAll<HTMLElement>('button, input, textarea, select, a[href], [contenteditable="true"], [tabindex]')]
        .find((control) => !control.closest('[data-drag-handle]') && !control.hasAttribute('disabled'))
        ?.focus(),
    );
  await page.keyboard.press('Shift+Tab');
  await expect.poll(() => page.evaluate(() => document.activeElement?.closest('[data-task-id]')?.getAttribute('data-title'))).toBe('Buy stamps');
  await page.screenshot({ path: artifactPath('task-grid-focus.png'), fullPage: true });
});

test('completing a row offers Undo, and the subtask button extends that same change', async ({ app }) => {
  const { page } = app;
  const { errands, garden } = await mount(page);
  const toast = page.locator('[data-slot="toast"]');

  const stamps = errands.getByRole('row', { name: 'Buy stamps' }).getByRole('checkbox');
  await stamps.focus();
  await page.keyboard.press('Space');
  await expect(toast).toContainText('Marked Buy stamps done.');
  await toast.getByRole('button', { name: 'Undo' }).click();
  await expect(errands.getByRole('row', { name: 'Buy stamps' }).getByRole('checkbox')).toHaveAttribute('aria-checked', 'false');

  // Completed rows stay on screen once the filter shows all tasks.
  await page.getByRole('group', { name: 'Garden controls' }).getByRole('button', { name: 'Show all' }).click();
  const beds = garden.getByRole('row', { name: 'Plant the beds' }).getByRole('checkbox');
  await beds.click();
  await expect(toast).toContainText('Marked Plant the beds done.');
  await page.screenshot({ path: artifactPath('task-grid-complete-toast.png'), fullPage: true });
  await toast.getByRole('button', { name: 'Mark 2 subtasks too' }).click();
  for (const title of ['Dig the soil', 'Sow the seeds']) {
    await expect(garden.getByRole('row', { name: title }).getByRole('checkbox')).toHaveAttribute('aria-checked', 'true');
  }
  await page.evaluate(() => window.__kestrowTest?.undoLast());
  for (const title of ['Plant the beds', 'Dig the soil', 'Sow the seeds']) {
    await expect(garden.getByRole('row', { name: title }).getByRole('checkbox')).toHaveAttribute('aria-checked', 'false');
  }
});

test('Alt+ArrowRight indents a tree row under its previous sibling, and undo takes it back', async ({ app }) => {
  const { page } = app;
  const { garden } = await mount(page);
  const fence = () => garden.getByRole('row', { name: 'Mend the fence' });
  await expect(fence()).toHaveAttribute('aria-level', '1');
  await fence().getByRole('checkbox').focus();
  await page.keyboard.press('Alt+ArrowRight');
  await expect.poll(() => announcedLines(page, 'polite')).toContain('Mend the fence moved under Plant the beds');
  await expect(fence()).toHaveAttribute('aria-level', '2');
  await page.screenshot({ path: artifactPath('task-tree-indented.png'), fullPage: true });
  await page.evaluate(() => window.__kestrowTest?.undoLast());
  await expect(fence()).toHaveAttribute('aria-level', '1');
  // The undo names the task that moved.
  await expect.poll(() => announcedLines(page, 'polite')).toContain('Undone: Moved Mend the fence');
});

test('a header column is carried to another place from the keyboard', async ({ app }) => {
  const { page } = app;
  const { errands } = await mount(page);
  const headers = () => errands.locator('[role="columnheader"][data-column]').evaluateAll((cells) => cells.map((c) => c.getAttribute('data-column')));
  const before = await headers();
  await errands.getByRole('button', { name: 'Energy. Click to sort' }).focus();
  await page.keyboard.press('Space');
  await expect.poll(() => announcedLines(page, 'polite')).toContain('Picked up Energy');
  await dragTakesKeys(page);
  await page.keyboard.press('ArrowLeft');
  // The drop lands where the carried column is shown to be over.
  const left = before[before.indexOf('energy') - 1];
  await expect(errands.locator(`[role="columnheader"][data-column="${left}"]`)).toHaveAttribute('data-drop-target', 'true');
  await page.keyboard.press('Space');
  await expect.poll(headers).not.toEqual(before);
  const after = await headers();
  expect(after.indexOf('energy')).toBe(before.indexOf('energy') - 1);
  await expect.poll(async () => (await announcedLines(page, 'polite')).some((line) => /^Moved energy column to position \d+$/.test(line))).toBe(true);
});
