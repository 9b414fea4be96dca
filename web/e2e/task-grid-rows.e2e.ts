import type { Locator, Page } from '@playwright/test';
import { announcedLines, expect, saveScreenshot, test } from './fixtures';

const announced = (page: Page) => announcedLines(page, 'polite');
const selectBox = (grid: Locator, title: string) => grid.getByRole('checkbox', { name: `Select ${title}` });

async function mountEvening(page: Page) {
  test.slow();
  await page.evaluate(() => window.__kestrowTest?.mountRoutineGrid());
  const grid = page.getByRole('group', { name: 'Evening grid' });
  await expect(grid.getByRole('row', { name: 'Set the alarm' })).toBeVisible();
  await page.getByRole('group', { name: 'Evening controls' }).getByRole('button', { name: 'Select', exact: true }).click();
  return grid;
}

test('a schedule given to a selected routine item goes to the whole selection, which then lets go of them', async ({ app }) => {
  const { page } = app;
  const grid = await mountEvening(page);
  await selectBox(grid, 'Tidy the desk').click();
  await selectBox(grid, 'Read a chapter').click();
  await expect(selectBox(grid, 'Read a chapter')).toHaveAttribute('aria-checked', 'true');

  const cell = grid.getByRole('row', { name: 'Tidy the desk' }).locator('[data-cell="recurrence"]');
  await cell.focus();
  await page.keyboard.press('Enter');
  const editor = page.getByRole('dialog', { name: 'Add recurrence' });
  await editor.getByRole('button', { name: 'Monday' }).focus();
  await page.keyboard.press('Enter');
  await expect.poll(() => announced(page)).toContain('Applied schedule to 2 tasks.');
  // The selection holds on while the editor is open, and lets go once it closes.
  await expect(selectBox(grid, 'Tidy the desk')).toHaveAttribute('aria-checked', 'true');
  await page.keyboard.press('Escape');
  await expect(editor).toHaveCount(0);
  await expect(selectBox(grid, 'Tidy the desk')).toHaveAttribute('aria-checked', 'false');
  await expect(selectBox(grid, 'Read a chapter')).toHaveAttribute('aria-checked', 'false');
  await expect(grid.getByRole('row', { name: 'Read a chapter' }).locator('[data-cell="recurrence"]')).toHaveText('Every Monday');
  await expect(grid.getByRole('row', { name: 'Set the alarm' }).locator('[data-cell="recurrence"]')).toHaveText('—');
  await saveScreenshot(page, 'task-grid-schedule-selection');

  // An item outside the selection asks first; "Apply to selected" takes the selection along.
  // (A routine's weekly rule holds one day: Friday replaces Monday.)
  await selectBox(grid, 'Set the alarm').click();
  const desk = grid.getByRole('row', { name: 'Tidy the desk' }).locator('[data-cell="recurrence"]');
  await desk.focus();
  await page.keyboard.press('Enter');
  const again = page.getByRole('dialog', { name: 'Edit recurrence' });
  await again.getByRole('button', { name: 'Friday' }).focus();
  await page.keyboard.press('Enter');
  await page.keyboard.press('Escape');
  const question = page.getByRole('dialog', { name: 'Apply this schedule to all selected tasks?' });
  await expect(question).toContainText('This will also change 1 other task.');
  await expect(question.getByRole('button', { name: 'Just this task' })).toBeFocused();
  await saveScreenshot(page, 'task-grid-schedule-question');
  await question.getByRole('button', { name: 'Apply to selected' }).focus();
  await page.keyboard.press('Enter');
  await expect(question).toHaveCount(0);
  await expect(selectBox(grid, 'Set the alarm')).toHaveAttribute('aria-checked', 'false');
  await expect(grid.getByRole('row', { name: 'Set the alarm' }).locator('[data-cell="recurrence"]')).toHaveText('Every Friday');
  await expect(desk).toHaveText('Every Friday');
  await expect(grid.getByRole('row', { name: 'Read a chapter' }).locator('[data-cell="recurrence"]')).toHaveText('Every Monday');
});

test('the conditions cell shows a row as blocked from the grid’s one read of blocker counts', async ({ app }) => {
  const { page } = app;
  test.slow();
  await page.evaluate(() => window.__kestrowTest?.mountTaskGrids());
  const errands = page.getByRole('grid', { name: 'Errands grid' });
  const conditions = (title: string) => errands.getByRole('row', { name: title }).locator('[data-cell="conditions"]');
  await expect(conditions('Water the plants')).toHaveAccessibleName('Conditions: none. Click to edit.');

  await page.evaluate(() => window.__kestrowTest?.blockTask('Water the plants', 'hose is broken'));
  await page.evaluate(() => window.__kestrowTest?.reloadTaskGrids());
  await expect(conditions('Water the plants')).toHaveAccessibleName('Conditions: blocked. Click to edit.');
  await expect(conditions('Buy stamps')).toHaveAccessibleName('Conditions: none. Click to edit.');
  await saveScreenshot(page, 'task-grid-blocked-count');

  // The blockers themselves are read when the cell opens.
  await conditions('Water the plants').focus();
  await page.keyboard.press('Enter');
  const popover = page.getByRole('dialog', { name: 'Conditions' });
  await expect(popover.getByRole('button', { name: 'Remove hose is broken' })).toBeVisible();
  await expect(popover.getByRole('switch', { name: 'Blocked: on. Click to toggle.' })).toBeVisible();
  await page.keyboard.press('Escape');
  await expect(popover).toHaveCount(0);
  await expect(conditions('Water the plants')).toHaveAccessibleName('Conditions: blocked. Click to edit.');
});

test('a ghost row in the archive asks before it opens the live task, and keyboard focus comes back to it', async ({ app }) => {
  const { page } = app;
  test.slow();
  const projectId = await page.evaluate(() => window.__kestrowTest?.seedArchivedSubtask());
  if (!projectId) throw new Error('no project');
  await page.evaluate((id) => window.__kestrowTest?.navigate('project', id, { archiveMode: true }), projectId);
  await page.getByRole('group', { name: 'Shed tasks controls' }).getByRole('button', { name: 'Switch to tree view' }).click();
  const grid = page.getByRole('group', { name: 'Shed tasks grid' });
  const ghost = grid.getByRole('row', { name: 'Paint the shed' });
  await expect(ghost).toHaveAttribute('data-ghost', 'true');
  await expect(grid.getByRole('row', { name: 'Buy paint' })).toBeVisible();

  const question = page.getByRole('dialog', { name: 'This task is still active. Navigate to Shed to interact with it?' });
  await ghost.getByRole('checkbox').click();
  await expect(question.getByRole('button', { name: 'Confirm' })).toBeFocused();
  await page.keyboard.press('Escape');
  await expect(question).toHaveCount(0);
  await expect(ghost.getByRole('checkbox')).toHaveAttribute('aria-checked', 'false');

  await ghost.getByRole('checkbox').focus();
  await page.keyboard.press('Enter');
  await expect(question).toBeVisible();
  await expect(question.getByRole('button', { name: 'Cancel' })).toBeVisible();
  await saveScreenshot(page, 'task-tree-ghost-confirm');
  await page.keyboard.press('Enter');
  await expect.poll(() => announced(page)).toContain('Archiving Paint the shed');
  await expect(grid.getByRole('row', { name: 'Buy paint' })).toHaveCount(0);
  const live = grid.getByRole('row', { name: 'Paint the shed' });
  await expect(live).not.toHaveAttribute('data-ghost', 'true');
  await expect.poll(() => page.evaluate(() => document.activeElement?.closest('[data-task-id]')?.getAttribute('data-title'))).toBe('Paint the shed');
  await saveScreenshot(page, 'task-tree-ghost-left-archive');
});
