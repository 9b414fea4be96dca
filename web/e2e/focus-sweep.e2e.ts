import type { Locator, Page } from '@playwright/test';
import { expect, test } from './fixtures';
import { artifactPath } from './artifacts';
import { expectFocusOn, openSidebarSearch } from './focus-checks';

// The machine that runs these is shared and slow; each flow needs more than the default.
test.describe.configure({ timeout: 120000 });

const primary = (page: Page) => page.getByRole('main', { name: 'Primary view' });
const today = (page: Page) => page.getByRole('grid', { name: "Today's tasks" });

async function addToToday(page: Page, titles: readonly string[]): Promise<void> {
  for (const title of titles) {
    await page.locator('#task-input-daily').focus();
    await page.keyboard.type(title);
    await page.keyboard.press('Enter');
    await page.keyboard.press('Enter');
    await expect(today(page).getByRole('row', { name: title })).toBeVisible();
  }
}

async function openFirstTaskPage(page: Page): Promise<void> {
  const id = await page.evaluate(() => window.__kestrowDetail!.taskIdByTitle('How to use this getting started project'));
  await page.evaluate((taskId) => window.__kestrowTest!.navigate('task', taskId), id);
  await expect(page.getByRole('region', { name: 'Properties' })).toBeVisible();
}

interface SweepCase {
  name: string;
  /** Performs the action; returns where focus must be after it. */
  act(page: Page): Promise<Locator>;
}

const cases: SweepCase[] = [
  {
    name: '(a) "Agree and continue" on the consent gate',
    // The fixture has just agreed.
    act: async (page) => primary(page),
  },
  {
    name: `(d) a row's "View details"`,
    act: async (page) => {
      const id = await page.evaluate(() => window.__kestrowDetail!.projectIdByName('Getting Started'));
      await page.evaluate((projectId) => window.__kestrowTest!.navigate('project', projectId), id);
      const eye = page.getByRole('region', { name: 'Project detail' }).getByRole('button', { name: 'View details' }).first();
      await eye.focus();
      await page.keyboard.press('Enter');
      await expect(page.getByRole('region', { name: 'Properties' })).toBeVisible();
      return primary(page);
    },
  },
  {
    name: `(e) the recurrence editor's "Done" on the task page`,
    act: async (page) => {
      await openFirstTaskPage(page);
      await page.getByRole('button', { name: 'Add recurrence' }).click();
      await page.getByRole('button', { name: 'Tuesday' }).click();
      await page.getByRole('button', { name: 'Done' }).focus();
      await page.keyboard.press('Enter');
      await expect(page.getByRole('button', { name: 'Done' })).toHaveCount(0);
      return page.getByRole('button', { name: 'Edit recurrence' });
    },
  },
  {
    name: "(f) a pointer click on a row's completion toggle",
    act: async (page) => {
      await addToToday(page, ['First errand', 'Second errand']);
      const first = today(page).getByRole('row', { name: 'First errand' });
      await first.getByRole('checkbox').click();
      await expect(first).toHaveCount(0);
      return today(page).getByRole('row', { name: 'Second errand' }).getByRole('checkbox');
    },
  },
  {
    name: `(g) a row's actions "⋯" then "Delete"`,
    act: async (page) => {
      await addToToday(page, ['First errand', 'Second errand']);
      const first = today(page).getByRole('row', { name: 'First errand' });
      await first.getByRole('button', { name: /^Row actions: First errand/ }).focus();
      await page.keyboard.press('Enter');
      await page.getByRole('menuitem', { name: 'Delete' }).focus();
      await page.keyboard.press('Enter');
      await expect(first).toHaveCount(0);
      return today(page).getByRole('row', { name: 'Second errand' }).getByRole('button', { name: /^Row actions: Second errand/ });
    },
  },
  {
    name: `(h) the toast's "Undo"`,
    act: async (page) => {
      await addToToday(page, ['First errand', 'Second errand']);
      const first = today(page).getByRole('row', { name: 'First errand' });
      await first.getByRole('checkbox').focus();
      await page.keyboard.press('Space');
      await expect(first).toHaveCount(0);
      await page.locator('[data-slot="toast"]').getByRole('button', { name: 'Undo' }).click();
      await expect(first).toBeVisible();
      return today(page).getByRole('row', { name: 'Second errand' }).getByRole('checkbox');
    },
  },
  {
    name: `(i) Daily's Energy "Off"`,
    act: async (page) => {
      await page.getByRole('button', { name: 'Set energy level' }).focus();
      await page.keyboard.press('Enter');
      await page.getByRole('menuitem', { name: 'Off' }).focus();
      await page.keyboard.press('Enter');
      await expect(page.getByRole('button', { name: 'Set energy level' })).toHaveCount(0);
      return primary(page);
    },
  },
  {
    name: '(k) Manage Filters "+ Add a filter"',
    act: async (page) => {
      await page.evaluate(() => window.__kestrowTest?.navigate('filter-management'));
      await page.getByRole('button', { name: '+ Add a filter' }).first().focus();
      await page.keyboard.press('Enter');
      await expect(page.getByRole('heading', { name: 'New filter' })).toBeVisible();
      return primary(page);
    },
  },
  {
    name: `(l) a filter pill's "×"`,
    act: async (page) => {
      await page.evaluate(() => window.__kestrowTest?.navigate('filter-new'));
      for (const kind of ['Next action', 'Has blocker']) {
        await page.getByRole('button', { name: '+ Add' }).click();
        await page.getByRole('menuitem', { name: kind }).click();
      }
      const remove = page.getByRole('button', { name: /^Remove pill next action/ });
      await remove.focus();
      await page.keyboard.press('Enter');
      await expect(remove).toHaveCount(0);
      return page.getByRole('group', { name: /^Filter pill group: has blocker/ }).getByRole('button', { name: /^Polarity/ });
    },
  },
  {
    name: '(m) "Save filter", a name, Enter',
    act: async (page) => {
      await page.evaluate(() => window.__kestrowTest?.navigate('filter-new'));
      await page.getByRole('button', { name: '+ Add' }).click();
      await page.getByRole('menuitem', { name: 'Next action' }).click();
      await page.getByRole('button', { name: 'Save filter' }).focus();
      await page.keyboard.press('Enter');
      const name = page.getByRole('dialog', { name: 'Save filter as view' }).getByRole('textbox', { name: 'View name' });
      await name.fill('Next up');
      await page.keyboard.press('Enter');
      await expect(page.getByRole('button', { name: 'Name. Press Enter to edit.' })).toHaveText('Next up');
      return primary(page);
    },
  },
  {
    name: '(n) Escape in the sidebar search box',
    act: async (page) => {
      const box = await openSidebarSearch(page);
      await page.keyboard.type('get');
      await page.keyboard.press('Escape');
      await expect(box).toHaveCount(0);
      return page.getByRole('button', { name: 'Search', exact: true }).and(page.locator(':visible'));
    },
  },
  {
    name: '(o) a palette command chosen while the sidebar search box was open',
    act: async (page) => {
      await openSidebarSearch(page);
      await page.keyboard.press('Control+k');
      const input = page.getByPlaceholder('Type a command or search...');
      await expect(input).toBeFocused();
      await page.keyboard.type('Settings');
      await page.keyboard.press('Enter');
      await expect(page.getByRole('heading', { level: 1, name: 'Settings' })).toBeVisible();
      return primary(page);
    },
  },
  {
    name: '(q) "Dismiss welcome message" on the welcome-back banner',
    act: async (page) => {
      // The first start's own welcome goes first, so only the welcome back is left to dismiss.
      await page.getByRole('region', { name: 'Welcome' }).getByRole('button', { name: 'Dismiss welcome message' }).click();
      await page.evaluate(() => window.__kestrowTest?.setTimeGap('short'));
      const dismiss = page.getByRole('button', { name: 'Dismiss welcome message' });
      await dismiss.focus();
      await page.keyboard.press('Enter');
      await expect(dismiss).toHaveCount(0);
      return page.locator('#task-input-daily');
    },
  },
];

for (const width of [1280, 400]) {
  test.describe(`at ${width} px`, () => {
    test.use({ viewport: { width, height: 800 } });
    for (const sweep of cases) {
      test(`focus has a home after ${sweep.name}`, async ({ app }) => {
        const { page } = app;
        const target = await sweep.act(page);
        await expectFocusOn(page, target);
        const letter = /^\((\w)\)/.exec(sweep.name)?.[1] ?? 'x';
        await page.screenshot({ path: artifactPath(`focus-${letter}-${width}.png`) });
      });
    }
  });
}
