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
