import type { Page } from '@playwright/test';
import { announcedLines, dragTakesKeys, expect, test } from './fixtures';

test.describe.configure({ timeout: 120000 });

/** Collects every line the page announces from now on; `take` hands over those since the last take. */
async function recordAnnouncements(page: Page) {
  await page.evaluate(() => {
    const heard: string[] = [];
    (window as unknown as { __heard: string[] }).__heard = heard;
    new MutationObserver((changes) => {
      for (const change of changes) {
        for (const node of change.addedNodes) {
          if (node instanceof HTMLElement && node.closest('[data-slot="announcer"] [role="log"]') === node.parentElement) heard.push(node.textContent ?? '');
        }
      }
    }).observe(document.body, { childList: true, subtree: true });
  });
  return { take: () => page.evaluate(() => (window as unknown as { __heard: string[] }).__heard.splice(0)) };
}

test('only a view with nothing in it announces "Empty"', async ({ app }) => {
  const { page } = app;
  const heard = await recordAnnouncements(page);
  const nav = page.getByRole('navigation', { name: 'Sidebar navigation' });
  const primary = page.getByRole('main', { name: 'Primary view' });
  const firstRow = primary.locator('[data-task-id]').first();
  const views: Array<[string, () => Promise<void>]> = [
    ['a project', () => nav.getByRole('button', { name: 'Getting Started', exact: true }).click()],
    // From one project to another the page shows the last one's rows until the new ones are read.
    ['a routine after a project', () => nav.getByRole('button', { name: 'Morning routine (example)', exact: true }).click()],
    ['a tag', () => nav.getByRole('button', { name: 'training', exact: true }).click()],
  ];
  for (const [name, open] of views) {
    await open();
    await expect(firstRow, name).toBeVisible();
    expect(await heard.take(), name).not.toContain('Empty');
  }
  await page.evaluate(() => window.__kestrowTest?.navigate('section-projects'));
  await expect(primary.getByRole('grid', { name: 'All Projects' })).toBeVisible();
  expect(await heard.take()).not.toContain('Empty');
  // Settings holds an empty diagnostics list among everything else.
  await nav.getByRole('button', { name: 'Settings', exact: true }).click();
  await expect(page.getByTestId('diagnostics-empty')).toBeVisible();
  expect(await heard.take()).not.toContain('Empty');

  // The tutorial's Inbox has nothing in it.
  await nav.getByRole('button', { name: 'Inbox', exact: true }).click();
  await expect(primary.getByTestId('empty-state')).toBeVisible();
  await expect.poll(() => announcedLines(page, 'polite')).toContain('Empty');
});

test('a tree move and a pick-up speak a long title cut as toasts cut it', async ({ app }) => {
  const { page } = app;
  const long = `Sort out ${'the loft and the boxes of letters that came down from the attic '.repeat(30)}`.slice(0, 1999) + '.';
  const spoken = `${long.slice(0, 39)}…`;
  // A project of its own keeps both rows in view.
  await page.getByRole('navigation', { name: 'Sidebar navigation' }).getByRole('button', { name: 'New project' }).click();
  const primary = page.getByRole('main', { name: 'Primary view' });
  const input = page.locator('#task-input-project');
  for (const line of ['Clear the attic', long, '']) {
    await input.fill(line);
    await input.press('Enter');
  }
  const toTree = primary.getByRole('button', { name: 'Switch to tree view' });
  await expect(toTree.or(primary.getByRole('button', { name: 'Switch to flat view' }))).toBeVisible();
  if (await toTree.isVisible()) await toTree.click();
  await expect(primary.getByRole('button', { name: 'Switch to flat view' })).toBeVisible();
  const row = primary.locator(`[data-task-id][data-title="${long}"]`);
  await expect(row).toBeVisible();

  await row.getByRole('button', { name: /^Task title/ }).focus();
  await page.keyboard.press('Alt+ArrowRight');
  await expect.poll(() => announcedLines(page, 'polite')).toContain(`${spoken} moved under Clear the attic`);
  await expect(row).toHaveAttribute('aria-level', '2');

  await row.getByRole('button', { name: 'Drag to reorder, or press Enter to start keyboard reorder' }).focus();
  await page.keyboard.press('Space');
  await expect.poll(() => announcedLines(page, 'polite')).toContain(`Picked up ${spoken}`);
  await dragTakesKeys(page);
  await page.keyboard.press('Escape');
  await expect.poll(() => announcedLines(page, 'polite')).toContain('Cancelled');
  expect((await announcedLines(page, 'polite')).every((line) => line.length < 200)).toBe(true);
});
