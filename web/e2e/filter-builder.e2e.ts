import { artifactPath } from './artifacts';
import { announcedLines, expect, test } from './fixtures';

test('a filter built with pills is saved, reopened, and tells of its deleted tag', async ({ app }) => {
  // The machine these run on is shared and slow; the steps themselves wait on what they see.
  test.setTimeout(120_000);
  const { page } = app;
  await page.evaluate(() => window.__kestrowTest?.navigate('filter-new'));
  await expect(page.getByRole('heading', { name: 'New filter' })).toBeVisible();
  await expect(page.getByText('No filter terms yet — click + Add.')).toBeVisible();

  await page.getByRole('button', { name: '+ Add' }).focus();
  await page.keyboard.press('Enter');
  await page.getByRole('menuitem', { name: 'Tag', exact: true }).focus();
  await page.keyboard.press('Enter');
  const picker = page.getByRole('combobox', { name: 'Type tag name...' });
  await expect(picker).toBeFocused();
  await picker.fill('train');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await expect(page.getByRole('group', { name: 'Filter pill group: Tag: training' })).toBeVisible();

  await page.getByRole('button', { name: '+ Add' }).focus();
  await page.keyboard.press('Enter');
  await page.getByRole('menuitem', { name: 'Next action' }).focus();
  await page.keyboard.press('Enter');
  const nextAction = page.getByRole('group', { name: 'Filter pill group: next action' });
  await nextAction.getByRole('button', { name: 'Polarity: is. Click to set not.' }).focus();
  await page.keyboard.press('Enter');
  await expect(nextAction.getByRole('button', { name: 'Filter pill: not next action. Press Enter to edit.' })).toBeVisible();
  await page.screenshot({ path: artifactPath('filter-builder-new.png'), fullPage: true });

  await page.getByRole('button', { name: 'Save filter' }).focus();
  await page.keyboard.press('Enter');
  const dialog = page.getByRole('dialog', { name: 'Save filter as view' });
  const name = dialog.getByRole('textbox', { name: 'View name' });
  await expect(name).toHaveValue('training AND NOT next action');
  await expect(name).toBeFocused();
  await name.fill('');
  await page.keyboard.press('Enter');
  await expect(dialog.getByRole('alert')).toHaveText('Name is required');
  await name.fill('Training backlog');
  await page.keyboard.press('Enter');
  await expect(page.getByRole('button', { name: 'Name. Press Enter to edit.' })).toHaveText('Training backlog');
  await expect(page.getByRole('button', { name: 'Save changes' })).toBeVisible();

  await page.evaluate(() => window.__kestrowTest?.navigate('tag-management'));
  await page.getByRole('button', { name: 'Delete tag training' }).focus();
  await page.keyboard.press('Enter');
  await expect(page.getByRole('row', { name: 'training' })).toHaveCount(0);

  await page.evaluate(() => window.__kestrowTest?.navigate('filter-management'));
  const headers = page.getByRole('row', { name: 'Manage Filters column headers' });
  await expect(headers.getByRole('button', { name: 'Daily plan' })).toBeVisible();
  await expect(headers.getByRole('button', { name: 'Name' })).toBeVisible();
  await expect(headers.getByRole('button', { name: /^Inherit/ })).toHaveCount(0);
  const planning = page.getByRole('switch', { name: 'Training backlog available in daily planning' });
  await planning.focus();
  await page.keyboard.press('Enter');
  await expect(planning).toHaveAttribute('aria-checked', 'true');
  await expect.poll(() => announcedLines(page, 'polite')).toContain('Training backlog added to daily planning');
  await page.screenshot({ path: artifactPath('filter-management.png'), fullPage: true });
  await page.getByRole('button', { name: 'Open filter Training backlog' }).focus();
  await page.keyboard.press('Enter');
  await expect(page.getByText("The tag 'training' was deleted and has been removed from this filter.")).toBeVisible();
  await expect(page.getByRole('group', { name: /Filter pill group: Tag/ })).toHaveCount(0);
  await expect(page.getByRole('group', { name: 'Filter pill group: next action' })).toBeVisible();
  await expect(page.getByRole('grid', { name: 'Training backlog tasks grid' })).toBeVisible();
  await page.screenshot({ path: artifactPath('filter-builder-broken-tag.png'), fullPage: true });

  // The notice's removal is not the user's change: leaving asks nothing.
  await page.getByRole('navigation', { name: 'Sidebar navigation' }).getByRole('button', { name: 'Daily' }).click();
  await expect(page.getByRole('main', { name: 'Primary view' }).getByRole('heading', { level: 1, name: 'Daily' })).toBeVisible();
  await expect(page.getByText('You have unsaved filter changes.')).toHaveCount(0);
});

test("the date editor's lists close on a pointer choice and leave the range fields in view", async ({ app }) => {
  test.setTimeout(120_000);
  const { page } = app;
  await page.evaluate(() => window.__kestrowTest?.navigate('filter-new'));
  await page.getByRole('button', { name: '+ Add' }).click();
  await page.getByRole('menuitem', { name: 'Date', exact: true }).click();
  const editor = page.getByRole('dialog', { name: 'Edit date filter' });
  await editor.getByRole('combobox', { name: 'Date type' }).click();
  await editor.getByRole('option', { name: 'planned', exact: true }).click();
  await expect(editor.getByRole('listbox')).toHaveCount(0);
  await editor.getByRole('combobox', { name: 'Predicate' }).click();
  await editor.getByRole('option', { name: 'in date range' }).click();
  await expect(editor.getByRole('listbox')).toHaveCount(0);
  await expect(editor.getByRole('combobox', { name: 'Predicate' })).toHaveAttribute('aria-expanded', 'false');
  // Nothing lies over the fields: a click reaches them.
  await editor.getByLabel('From').click();
  await expect(editor.getByLabel('From')).toBeFocused();
  await expect(editor.getByRole('button', { name: 'Apply' })).toBeVisible();
  await page.screenshot({ path: artifactPath('filter-date-editor.png') });
});

test("Enter on a tag's exact name picks it, and a tag pill left without a choice goes away", async ({ app }) => {
  test.setTimeout(120_000);
  const { page } = app;
  await page.evaluate(() => window.__kestrowTest?.navigate('filter-new'));
  const add = page.getByRole('button', { name: '+ Add' });
  const addTag = async () => {
    await add.focus();
    await page.keyboard.press('Enter');
    await page.getByRole('menuitem', { name: 'Tag', exact: true }).focus();
    await page.keyboard.press('Enter');
    const picker = page.getByRole('combobox', { name: 'Type tag name...' });
    await expect(picker).toBeFocused();
    return picker;
  };

  // No suggestion highlighted: the exact name, in other case, is enough.
  const picker = await addTag();
  await picker.fill('Training');
  await page.keyboard.press('Enter');
  await expect(page.getByRole('group', { name: 'Filter pill group: Tag: training' })).toBeVisible();

  for (const leave of [['Escape'], ['x', 'y', 'z', 'Enter']]) {
    await addTag();
    for (const key of leave) await page.keyboard.press(key);
    await expect(page.getByRole('combobox', { name: 'Type tag name...' })).toHaveCount(0);
    await expect(page.getByRole('group', { name: /pick a tag/ }), leave.join(' ')).toHaveCount(0);
    await expect(add).toBeFocused();
  }
  await expect(page.getByRole('group', { name: /^Filter pill group: / })).toHaveCount(1);
});
