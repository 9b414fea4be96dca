import { artifactPath } from './artifacts';
import { announcedLines, expect, test } from './fixtures';

// The machine that runs these is shared and slow; each flow needs more than the default.
test.describe.configure({ timeout: 120000 });

test("what's active by keys: shelve a project and take it back with the toast's Undo", async ({ app }) => {
  const { page } = app;
  await page.getByRole('button', { name: "What's active?" }).click();
  const list = page.getByRole('list', { name: 'Active projects' });
  const card = list.getByRole('listitem', { name: /^Getting Started\. Arrow keys: Up keeps active, Left shelves\. Enter to open\.$/ });
  await expect(card).toBeVisible();

  await card.focus();
  await page.keyboard.press('Enter');
  await expect(card.getByRole('button', { name: 'See all in project →' })).toBeVisible();
  await page.keyboard.press('Escape');
  await expect(card.getByRole('button', { name: 'See all in project →' })).toHaveCount(0);

  await card.focus();
  await page.keyboard.press('ArrowRight');
  await expect(card).toBeVisible();
  await page.keyboard.press('ArrowLeft');
  await expect(card).toHaveCount(0);
  await expect.poll(() => announcedLines(page, 'polite')).toContain('Getting Started shelved');
  const toast = page.locator('[data-slot="toast"]');
  await expect(toast).toContainText('Getting Started → shelved');
  await page.screenshot({ path: artifactPath('whats-active-shelved.png') });

  await toast.getByRole('button', { name: 'Undo' }).click();
  await expect(card).toBeVisible();
  expect(await page.evaluate(() => window.__kestrowTest?.projectNames())).toContain('Getting Started');

  const routine = list.getByRole('listitem', { name: /^Morning routine \(example\)\./ });
  await routine.focus();
  await page.keyboard.press('ArrowUp');
  await expect.poll(() => announcedLines(page, 'polite')).toContain('Morning routine (example) kept active');
  await card.focus();
  await page.keyboard.press('ArrowUp');
  await expect(page.getByText('All set. Want to plan your day?')).toBeVisible();
  await expect(page.getByRole('button', { name: 'Plan my day' })).toBeFocused();
  await page.screenshot({ path: artifactPath('whats-active-all-set.png') });
});

test('quick add on Daily, complete with Undo, and an empty day once every item is removed', async ({ app }) => {
  const { page } = app;
  const grid = page.getByRole('grid', { name: "Today's tasks" });
  const input = page.locator('#task-input-daily');
  await input.focus();
  await page.keyboard.type('Water the plants');
  await page.keyboard.press('Enter');
  await page.keyboard.press('Enter');
  const row = grid.getByRole('row', { name: 'Water the plants' });
  await expect(row).toBeVisible();

  await row.getByRole('checkbox').focus();
  await page.keyboard.press('Space');
  const toast = page.locator('[data-slot="toast"]');
  await expect(toast).toContainText('Marked Water the plants done.');
  await expect(row).toHaveCount(0);
  await toast.getByRole('button', { name: 'Undo' }).click();
  await expect(row).toBeVisible();
  await page.screenshot({ path: artifactPath('daily-after-undo.png') });

  const titles = (await page.evaluate(() => window.__kestrowTest?.dailyTitles())) ?? [];
  for (const title of titles) {
    await grid.getByRole('button', { name: `Remove ${title} from today` }).click();
    await expect(grid.getByRole('row', { name: title })).toHaveCount(0);
  }
  await expect(page.getByText('What would you like to focus on?')).toBeVisible();
  await page.screenshot({ path: artifactPath('daily-empty.png') });
});

test('the energy pill in the Daily header sets and clears the energy by keys, and Off hides it', async ({ app }) => {
  const { page } = app;
  const header = page.getByRole('region', { name: 'Daily view' }).locator('[data-slot="view-header"]');
  const unset = header.getByRole('button', { name: 'Set energy level' });
  await expect(unset).toHaveText('Energy');
  // The welcome note of a first start stands below the title, not beside the pill.
  await expect(header.getByRole('region', { name: 'Welcome' })).toBeVisible();

  await unset.focus();
  await page.keyboard.press('Enter');
  const menu = page.getByRole('menu', { name: 'Energy' });
  await expect(menu.getByRole('menuitemradio', { name: 'Skip' })).toBeFocused();
  await expect(menu.getByRole('menuitemradio', { name: 'Skip' })).toHaveAttribute('aria-checked', 'true');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await expect(menu.getByRole('menuitemradio', { name: 'Medium' })).toBeFocused();
  await page.keyboard.press('Enter');
  await expect(menu).toHaveCount(0);
  const medium = header.getByRole('button', { name: 'Energy: Medium' });
  await expect(medium).toHaveText('Medium');
  await expect(medium).toBeFocused();
  await page.screenshot({ path: artifactPath('daily-energy-medium.png') });

  // Skip clears the level again.
  await page.keyboard.press('Enter');
  await expect(menu.getByRole('menuitemradio', { name: 'Medium' })).toHaveAttribute('aria-checked', 'true');
  await page.keyboard.press('Enter');
  await expect(header.getByRole('button', { name: 'Set energy level' })).toBeVisible();

  const today = page.getByRole('grid', { name: "Today's tasks" });
  await expect(today.getByRole('columnheader', { name: /^Energy/ })).toHaveCount(1);
  await expect(today.getByRole('button', { name: /^Energy level: / }).first()).toBeVisible();

  // Off turns the energy features off, and the pill goes with them.
  await header.getByRole('button', { name: 'Set energy level' }).focus();
  await page.keyboard.press('Enter');
  await page.keyboard.press('ArrowUp');
  await expect(menu.getByRole('menuitem', { name: 'Off' })).toBeFocused();
  await page.keyboard.press('Enter');
  await expect(header.getByRole('button', { name: /^(Set energy level|Energy: )/ })).toHaveCount(0);
  // Every grid drops its Energy column and values.
  await expect(today.getByRole('button', { name: /^Energy level: / })).toHaveCount(0);
  await expect(today.getByRole('columnheader', { name: /^Energy/ })).toHaveCount(0);
  await page.screenshot({ path: artifactPath('daily-energy-off.png') });
  await page.getByRole('navigation', { name: 'Sidebar navigation' }).getByRole('button', { name: 'Getting Started' }).click();
  const project = page.getByRole('region', { name: 'Project detail' });
  await expect(project.getByRole('button', { name: /^Task title|, recurring task\./ }).first()).toBeVisible();
  await expect(project.getByRole('button', { name: /^Energy level: / })).toHaveCount(0);
  await expect(project.getByRole('columnheader', { name: /^Energy/ })).toHaveCount(0);

  // The task page's Energy row goes with it.
  const id = await page.evaluate(() => window.__kestrowDetail!.taskIdByTitle('How to use this getting started project'));
  await page.evaluate((taskId) => window.__kestrowTest!.navigate('task', taskId), id);
  const properties = page.getByRole('region', { name: 'Properties' });
  await expect(properties.getByRole('term').filter({ hasText: 'Ready' })).toBeVisible();
  await expect(properties.getByRole('term').filter({ hasText: 'Energy' })).toHaveCount(0);
});

test('dismissing the welcome message hands focus to the quick-add box', async ({ app }) => {
  const { page } = app;
  const welcome = page.getByRole('region', { name: 'Welcome' });
  await welcome.getByRole('button', { name: 'Dismiss welcome message' }).focus();
  await page.keyboard.press('Enter');
  await expect(welcome).toHaveCount(0);
  await expect(page.locator('#task-input-daily')).toBeFocused();
});
