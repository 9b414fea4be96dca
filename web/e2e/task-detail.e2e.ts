import type { Page } from '@playwright/test';
import { artifactPath } from './artifacts';
import { announcedLines, expect as baseExpect, test } from './fixtures';

// The page and its notes render in steps; a busy machine needs more than the default wait.
const expect = baseExpect.configure({ timeout: 15_000 });

const PARENT = 'Intro and getting around - complete the subtasks';

test.describe.configure({ timeout: 90_000 });

async function openTask(page: Page, title: string, target?: 'secondary'): Promise<string> {
  const id = await page.evaluate((t) => window.__kestrowDetail!.taskIdByTitle(t), title);
  if (!id) throw new Error(`no task "${title}" in the tutorial`);
  await page.evaluate(([taskId, where]) => window.__kestrowTest!.navigate('task', taskId, where ? { target: 'secondary' } : {}), [id, target ?? null]);
  return id;
}

test('a task page edits its title, dates and notes from the keyboard', async ({ app }) => {
  const { page } = app;
  await openTask(page, PARENT);
  const detail = page.getByRole('region', { name: 'Task detail' });
  await expect(detail.getByRole('heading', { level: 1 }).getByRole('button', { name: 'Task title. Press Enter to edit.' })).toHaveText(PARENT);
  await expect.poll(() => announcedLines(page, 'polite')).toContain(PARENT);

  // Title: Enter edits, Enter saves.
  await detail.getByRole('heading', { level: 1 }).getByRole('button', { name: 'Task title. Press Enter to edit.' }).focus();
  await page.keyboard.press('Enter');
  const titleBox = detail.getByRole('textbox', { name: 'Task title' });
  await expect(titleBox).toBeFocused();
  await titleBox.fill('Getting around');
  await page.keyboard.press('Enter');
  await expect(detail.getByRole('heading', { level: 1 }).getByRole('button', { name: 'Task title. Press Enter to edit.' })).toHaveText('Getting around');

  // A first date asks whether it is a deadline; a due date then switches to planned.
  const dateBox = detail.getByRole('textbox', { name: /^(Due|Planned) date$/ });
  await dateBox.focus();
  await page.keyboard.type('2031-05-04');
  await expect(page.getByRole('dialog', { name: 'Choose date type' })).toBeVisible();
  await page.getByRole('dialog', { name: 'Choose date type' }).getByRole('button', { name: 'Due date' }).press('Enter');
  await expect(detail.getByRole('textbox', { name: 'Due date' })).toHaveValue('2031-05-04');
  await detail.getByRole('button', { name: 'Date type: Due — click to switch' }).click();
  await expect(detail.getByRole('textbox', { name: 'Planned date' })).toHaveValue('2031-05-04');
  await expect.poll(() => announcedLines(page, 'polite')).toContain('Changed to planned date');

  // An incomplete date is refused on leaving.
  const planned = detail.getByRole('textbox', { name: 'Planned date' });
  await planned.fill('2031-05');
  await page.keyboard.press('Tab');
  await expect(detail.getByRole('region', { name: 'Scheduling' }).getByRole('alert')).toHaveText('Date not saved — please enter a complete date (YYYY-MM-DD).');
  // Out of the field it shows the stored date again, and after a switch of type as well.
  await expect(planned).toHaveValue('2031-05-04');
  await detail.getByRole('button', { name: 'Date type: Planned — click to switch' }).click();
  await expect(detail.getByRole('textbox', { name: 'Due date' })).toHaveValue('2031-05-04');

  // Notes.
  const notesToggle = detail.getByRole('button', { name: 'Description' });
  await notesToggle.focus();
  if ((await notesToggle.getAttribute('aria-expanded')) === 'false') await page.keyboard.press('Enter');
  const editor = detail.getByRole('textbox', { name: 'Description' });
  await editor.click();
  await page.keyboard.type('Read the shortcuts first.');
  await expect(editor).toContainText('Read the shortcuts first.');

  await expect(detail.getByRole('grid', { name: 'Subtasks grid' })).toBeVisible();
  await expect(detail.getByRole('region', { name: 'Properties' })).toBeVisible();
  await page.screenshot({ path: artifactPath('task-detail-edited.png'), fullPage: true });

  // A subtask shows its parent chain; Escape with nothing focused goes back to the parent.
  await openTask(page, 'Enter tasks');
  const chain = page.getByRole('navigation', { name: 'Parent task chain' });
  await expect(chain.getByRole('button', { name: 'Getting around' })).toBeVisible();
  await page.screenshot({ path: artifactPath('task-detail-subtask.png'), fullPage: true });
  await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
  await page.keyboard.press('Escape');
  await expect(page.getByRole('region', { name: 'Task detail' }).getByRole('heading', { level: 1 }).getByRole('button', { name: 'Task title. Press Enter to edit.' })).toHaveText(
    'Getting around',
  );
});

const titleButton = (scope: ReturnType<Page['getByRole']>) =>
  scope.getByRole('heading', { level: 1 }).getByRole('button', { name: 'Task title. Press Enter to edit.' });

test("the header's row actions change the status, and a delete asks first, goes back and returns with Ctrl+Z", async ({ app }) => {
  const { page } = app;
  await openTask(page, PARENT);
  const detail = page.getByRole('region', { name: 'Task detail' });
  const actions = detail.getByRole('button', { name: `Row actions: ${PARENT}. Current state: active.` });
  await actions.focus();
  await page.keyboard.press('Enter');
  const menu = page.getByRole('menu', { name: `Row actions for ${PARENT}` });
  await expect(menu.getByRole('menuitem')).toHaveText(['Done', 'Cancelled', 'Delete']);
  await expect(menu.getByRole('menuitem', { name: 'Done' })).toBeFocused();
  await page.screenshot({ path: artifactPath('task-detail-row-actions.png'), fullPage: true });
  await page.keyboard.press('Enter');
  const done = detail.getByRole('button', { name: `Row actions: ${PARENT}. Current state: completed.` });
  await expect(done).toBeVisible();
  await expect(detail.locator('h1.task-completed')).toBeVisible();

  await done.focus();
  await page.keyboard.press('Enter');
  await expect(menu.getByRole('menuitem')).toHaveText(['Active', 'Cancelled', 'Delete']);
  await page.keyboard.press('Enter');
  await expect(actions).toBeVisible();

  // Delete: the confirmation quotes the subtasks; Keep it changes nothing.
  await actions.focus();
  await page.keyboard.press('Enter');
  await page.keyboard.press('ArrowUp');
  await expect(menu.getByRole('menuitem', { name: 'Delete' })).toBeFocused();
  await page.keyboard.press('Enter');
  const dialog = page.getByRole('alertdialog', { name: 'Delete this task?' });
  await expect(dialog).toContainText('The task and its subtasks will be deleted. You can undo this.');
  await expect(dialog.getByRole('button', { name: 'Keep it' })).toBeFocused();
  await page.screenshot({ path: artifactPath('task-detail-delete-confirm.png'), fullPage: true });
  await page.keyboard.press('Enter');
  await expect(dialog).toHaveCount(0);
  await expect(titleButton(detail)).toHaveText(PARENT);

  await actions.focus();
  await page.keyboard.press('Enter');
  await expect(menu.getByRole('menuitem', { name: 'Done' })).toBeFocused();
  await page.keyboard.press('ArrowUp');
  await expect(menu.getByRole('menuitem', { name: 'Delete' })).toBeFocused();
  await page.keyboard.press('Enter');
  await dialog.getByRole('button', { name: 'Delete' }).focus();
  await page.keyboard.press('Enter');
  await expect(dialog).toHaveCount(0);
  await expect.poll(() => announcedLines(page, 'polite')).toContain(`Deleted: ${PARENT}`);
  const today = page.getByRole('grid', { name: "Today's tasks" });
  await expect(page.getByRole('region', { name: 'Daily view' })).toBeVisible();
  await expect(today.getByRole('row', { name: PARENT })).toHaveCount(0);

  await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
  await page.keyboard.press('Control+z');
  await expect(today.getByRole('row', { name: PARENT })).toBeVisible();
  await page.screenshot({ path: artifactPath('task-detail-delete-undone.png'), fullPage: true });
});

test('the properties card moves a task to another project and marks it for breakdown, by keyboard', async ({ app }) => {
  const { page } = app;
  const title = 'How to use this getting started project';
  // The Project row follows the global column layout, where the column starts hidden.
  const columns = page.getByRole('region', { name: 'Daily view' }).getByRole('button', { name: 'Column settings' });
  await columns.focus();
  await page.keyboard.press('Enter');
  await page.getByRole('switch', { name: 'Show Proj column' }).focus();
  await page.keyboard.press('Space');
  await expect(page.getByRole('switch', { name: 'Show Proj column' })).toHaveAttribute('aria-checked', 'true');
  await page.keyboard.press('Escape');
  await openTask(page, title);
  const properties = page.getByRole('region', { name: 'Properties' });
  const project = properties.getByRole('button', { name: 'Project: Getting Started, click to change' });
  await project.focus();
  await page.keyboard.press('Enter');
  const picker = page.getByRole('dialog', { name: 'Project picker' });
  await expect(picker.getByRole('combobox', { name: 'Project…' })).toBeFocused();
  await expect(picker.getByRole('button', { name: 'Move to Inbox (clear Getting Started)' })).toBeVisible();
  await expect(picker.getByRole('option', { name: 'Getting Started' })).toHaveCount(0);
  await page.keyboard.type('inb');
  await expect(picker.getByRole('option', { name: /Inbox/ })).toBeVisible();
  await page.screenshot({ path: artifactPath('task-detail-project-picker.png'), fullPage: true });
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await expect(picker).toHaveCount(0);
  await expect(properties.getByRole('button', { name: 'Project: Inbox, click to change' })).toBeVisible();

  const conditions = properties.getByRole('button', { name: 'Conditions: none. Click to edit.' });
  await conditions.focus();
  await page.keyboard.press('Enter');
  const popover = page.getByRole('dialog', { name: 'Conditions' });
  await expect(popover.getByRole('switch', { name: 'Blocked: off. Click to toggle.' })).toBeFocused();
  await popover.getByRole('switch', { name: 'Needs breakdown: off. Click to toggle.' }).focus();
  await page.keyboard.press('Space');
  await expect.poll(() => announcedLines(page, 'polite')).toContain('Marked as needs breakdown');
  await expect(popover.getByRole('switch', { name: 'Needs breakdown: on. Click to toggle.' })).toBeVisible();
  await page.keyboard.press('Escape');
  await expect(popover).toHaveCount(0);
  await expect(properties.getByRole('button', { name: 'Conditions: needs breakdown. Click to edit.' })).toBeFocused();
  await page.screenshot({ path: artifactPath('task-detail-conditions.png'), fullPage: true });

  // The Tags card adds a new tag from its field.
  const tagsCard = page.getByRole('region', { name: 'Tags' });
  await tagsCard.getByRole('textbox', { name: 'Add tag' }).focus();
  await page.keyboard.press('Enter');
  await page.keyboard.type('urgent');
  await page.keyboard.press('Enter');
  await expect.poll(() => announcedLines(page, 'polite')).toContain('Created and tagged: urgent');
  await page.keyboard.press('Escape');
  await expect(tagsCard.getByRole('button', { name: 'Remove tag urgent' })).toBeVisible();
});

test('a task in the detail panel is edited there; Escape and a delete close only the panel', async ({ app }) => {
  const { page } = app;
  const today = page.getByRole('grid', { name: "Today's tasks" });
  await expect(today.getByRole('row', { name: PARENT })).toBeVisible();
  const back = page.getByRole('main', { name: 'Primary view' }).getByRole('button', { name: 'Go back' });
  await expect(back).toBeDisabled();

  await openTask(page, PARENT, 'secondary');
  const panel = page.getByRole('complementary', { name: 'Detail panel' });
  const detail = panel.getByRole('region', { name: 'Task detail' });
  await titleButton(detail).focus();
  await page.keyboard.press('Enter');
  await detail.getByRole('textbox', { name: 'Task title' }).fill('Getting around');
  await page.keyboard.press('Enter');
  await expect(titleButton(detail)).toHaveText('Getting around');
  await expect(titleButton(detail)).toBeFocused();
  await expect(today.getByRole('row', { name: 'Getting around' })).toBeVisible();
  // A full-page shot resizes the window, which can close the panel; the visible part is enough here.
  await page.screenshot({ path: artifactPath('task-detail-panel-edited.png') });
  await expect(panel).toBeVisible();
  await expect(titleButton(detail)).toBeFocused();

  await page.keyboard.press('Escape');
  await expect(panel).toHaveCount(0);
  await expect(page.getByRole('region', { name: 'Daily view' })).toBeVisible();
  await expect(back).toBeDisabled();

  // Deleting the panel's task closes the panel, and the primary history stays as it was.
  await openTask(page, 'Getting around', 'secondary');
  await expect(titleButton(detail)).toHaveText('Getting around');
  await detail.getByRole('button', { name: 'Row actions: Getting around. Current state: active.' }).focus();
  await page.keyboard.press('Enter');
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('Enter');
  await page.getByRole('alertdialog', { name: 'Delete this task?' }).getByRole('button', { name: 'Delete' }).focus();
  await page.keyboard.press('Enter');
  await expect(panel).toHaveCount(0);
  await expect(today.getByRole('row', { name: 'Getting around' })).toHaveCount(0);
  await expect(page.getByRole('region', { name: 'Daily view' })).toBeVisible();
  await expect(back).toBeDisabled();
  await page.screenshot({ path: artifactPath('task-detail-panel-deleted.png'), fullPage: true });
});
