import { artifactPath } from './artifacts';
import { expect as desktopExpect, test as desktopTest } from './desktop';
import { announcedLines, expect, test } from './fixtures';

/** How long the search waits after the last key before it runs. */
const SEARCH_WAIT_MS = 150;

test('a project made from the sidebar opens, is listed under Other and is found again', async ({ app }) => {
  test.setTimeout(120000);
  const { page } = app;
  const sidebar = page.getByRole('navigation', { name: 'Sidebar navigation' });
  const projects = sidebar.getByRole('region', { name: 'Projects' });
  await expect(projects.getByRole('button', { name: 'Getting Started' })).toBeVisible();
  await expect(projects.getByRole('button', { name: 'Inbox' })).toHaveCount(0);
  await expect(sidebar.getByRole('region', { name: 'Routines' }).getByRole('button', { name: 'Morning routine (example)' })).toBeVisible();

  await sidebar.getByRole('button', { name: 'New project' }).focus();
  await page.keyboard.press('Enter');
  const created = projects.getByRole('listitem').getByRole('button', { name: 'New project' });
  await expect(created).toHaveAttribute('aria-current', 'page');
  await expect(page.getByRole('main', { name: 'Primary view' }).getByRole('region', { name: 'Project detail' })).toBeVisible();
  await expect(projects.getByRole('button', { name: 'Other' })).toBeVisible();
  expect(await page.evaluate(() => window.__kestrowTest?.projectNames())).toContain('New project');

  // Away and back through the sidebar alone.
  await sidebar.getByRole('button', { name: 'Daily' }).focus();
  await page.keyboard.press('Enter');
  await expect(created).not.toHaveAttribute('aria-current', 'page');
  await created.focus();
  await page.keyboard.press('Enter');
  await expect(created).toHaveAttribute('aria-current', 'page');

  // A collapsed card stays collapsed after a reload of the lists.
  await sidebar.getByRole('button', { name: 'Collapse Routines' }).click();
  expect(await page.evaluate(() => localStorage.getItem('sidebar:routines-collapsed'))).toBe('true');
  await expect(sidebar.getByRole('button', { name: 'Morning routine (example)' })).toHaveCount(0);
  await page.screenshot({ path: artifactPath('sidebar-new-project.png') });
});

test('dragging the sidebar under the minimum folds it to the rail and keeps the stored width', async ({ app }) => {
  test.setTimeout(120000);
  const { page } = app;
  const handle = page.getByRole('separator', { name: 'Drag to resize sidebar' });
  const box = await handle.boundingBox();
  if (!box) throw new Error('no resize handle');
  const y = box.y + 200;
  await page.mouse.move(box.x + box.width / 2, y);
  await page.mouse.down();
  await page.mouse.move(60, y, { steps: 4 });
  await page.mouse.up();
  await expect(page.getByRole('navigation', { name: 'Sidebar navigation' })).toHaveAttribute('data-mode', 'rail');

  await page.getByRole('button', { name: 'Expand sidebar' }).click();
  const nav = page.getByRole('navigation', { name: 'Sidebar navigation' });
  await expect(nav).toHaveAttribute('data-mode', 'expanded');
  expect(Math.round((await nav.boundingBox())?.width ?? 0)).toBe(256);

  // A drag that ends wide enough is stored.
  const again = await page.getByRole('separator', { name: 'Drag to resize sidebar' }).boundingBox();
  if (!again) throw new Error('no resize handle');
  await page.mouse.move(again.x + again.width / 2, y);
  await page.mouse.down();
  await page.mouse.move(again.x + again.width / 2 + 64, y, { steps: 4 });
  await page.mouse.up();
  await expect.poll(async () => Math.round((await nav.boundingBox())?.width ?? 0)).toBe(320);
  await page.screenshot({ path: artifactPath('sidebar-resized.png') });
});

test('a narrow window shows the rail and opens the sheet from it', async ({ app }) => {
  test.setTimeout(120000);
  const { page } = app;
  await page.setViewportSize({ width: 420, height: 800 });
  const rail = page.getByRole('navigation', { name: 'Sidebar rail' });
  await expect(rail.getByRole('button', { name: 'Inbox' })).toBeVisible();
  await rail.getByRole('button', { name: 'Expand sidebar' }).click();
  const sheet = page.getByRole('dialog', { name: 'Sidebar' });
  await expect(sheet.getByRole('button', { name: 'Getting Started' })).toBeVisible();
  // The picture shows the sheet where it comes to rest, not part-way through sliding in.
  await sheet.evaluate((element) => Promise.allSettled(element.getAnimations({ subtree: true }).map((animation) => animation.finished)));
  await page.screenshot({ path: artifactPath('sidebar-sheet.png') });
  await sheet.getByRole('button', { name: 'Settings' }).click();
  await expect(sheet).toHaveCount(0);
  await expect(page.getByRole('region', { name: 'Settings' })).toBeVisible();
  await expect.poll(() => announcedLines(page, 'polite')).toContain('Settings');
});

for (const shape of ['expanded', 'rail'] as const) {
  test(`the ${shape} sidebar's search takes the typing and closes when a shortcut changes the view`, async ({ app }) => {
    const { page } = app;
    const nav = page.getByRole('navigation', { name: 'Sidebar navigation' });
    if (shape === 'rail') await nav.getByRole('button', { name: 'Collapse sidebar' }).click();
    await expect(nav).toHaveAttribute('data-mode', shape);
    await nav.getByRole('button', { name: 'Search', exact: true }).click();
    const box = page.getByRole('combobox', { name: 'Search tasks, projects, tags' });
    await expect(box).toBeFocused();
    // "n" is the quick-add key outside a text box.
    await page.keyboard.type('getting');
    await expect(box).toHaveValue('getting');
    await expect(page.locator('#task-input-daily')).not.toBeFocused();
    await page.keyboard.press('Escape');
    // Leaving the box closes it and gives focus back to the button that opened it.
    await expect(box).toHaveCount(0);
    await expect(nav.getByRole('button', { name: 'Search', exact: true })).toBeFocused();
    // Open again and left for the view, the box stays until the view changes.
    await page.keyboard.press('Enter');
    await expect(box).toBeFocused();
    await page.getByRole('main', { name: 'Primary view' }).focus();
    await expect(box).toBeVisible();
    await page.keyboard.press('g');
    await page.keyboard.press('i');
    await expect(page.getByRole('heading', { name: 'Inbox', level: 1 }).first()).toBeVisible();
    await expect(box).toHaveCount(0);
  });
}

desktopTest('the sidebar search finds a project made there by the start of its name and opens it', async ({ desktop }) => {
  desktopTest.setTimeout(180000);
  const { page } = desktop;
  await desktop.open();
  const sidebar = page.getByRole('navigation', { name: 'Sidebar navigation' });
  // A fresh desktop database holds only the Inbox: make the project to look for.
  await sidebar.getByRole('button', { name: 'New project' }).click();
  const created = sidebar.getByRole('listitem').getByRole('button', { name: 'New project' });
  await desktopExpect(created).toHaveAttribute('aria-current', 'page');
  await sidebar.getByRole('button', { name: 'Daily' }).click();
  await sidebar.getByRole('button', { name: 'Search', exact: true }).click();
  const box = page.getByRole('combobox', { name: 'Search tasks, projects, tags' });
  await box.focus();
  await page.keyboard.type('N');
  // A timer as long as the search's wait, set after the key, fires after any search the key
  // started, and after that search spoke its count.
  await page.evaluate((ms) => new Promise((done) => setTimeout(done, ms)), SEARCH_WAIT_MS);
  const counts = async () => (await announcedLines(page, 'polite')).filter((line) => /^\d+ results$/.test(line));
  desktopExpect(await counts()).toEqual([]);
  const results = page.getByRole('listbox', { name: 'Search results' });
  await desktopExpect(results).toHaveCount(0);
  await page.keyboard.type('ew pro');
  await desktopExpect(results.getByRole('option', { name: /^New project/ })).toBeVisible();
  await desktopExpect(results.getByText('Projects', { exact: true })).toBeVisible();
  await desktopExpect.poll(counts).not.toEqual([]);
  await page.screenshot({ path: artifactPath('sidebar-search.png') });
  await page.keyboard.press('ArrowDown');
  await desktopExpect(results.getByRole('option').first()).toHaveAttribute('aria-selected', 'true');
  await page.keyboard.press('Enter');
  await desktopExpect(created).toHaveAttribute('aria-current', 'page');
  // Opening the result changed the view, which closes the box; the query went with it.
  await desktopExpect(box).toHaveCount(0);
  await sidebar.getByRole('button', { name: 'Search', exact: true }).click();
  await desktopExpect(box).toBeFocused();
  await desktopExpect(box).toHaveValue('');
});
