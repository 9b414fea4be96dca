import type { Page } from '@playwright/test';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import type { AxeResults } from 'axe-core';
import { expect, saveScreenshot, test } from './fixtures';

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const AXE_PATH = '__e2e/axe.min.js';

/**
 * Runs the WCAG A/AA rules over the page as it stands. The script comes from the page's own
 * origin, so the page's script policy admits it as it would any of the program's files.
 */
async function seriousViolations(page: Page): Promise<string[]> {
  const base = process.env['KESTROW_E2E_URL'] ?? '';
  await page.route(`${base}${AXE_PATH}`, (route) =>
    route.fulfill({ contentType: 'text/javascript', body: axeSource }),
  );
  if (!(await page.evaluate(() => 'axe' in window))) await page.addScriptTag({ url: `${base}${AXE_PATH}` });
  const results = await page.evaluate(
    () =>
      (window as unknown as { axe: { run(context: Document, options: object): Promise<AxeResults> } }).axe.run(
        document,
        { runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'] } },
      ),
  );
  return results.violations
    .filter((violation) => violation.impact === 'serious' || violation.impact === 'critical')
    .map((violation) => `${violation.id} (${violation.impact}), ${violation.nodes.length} at ${violation.nodes.slice(0, 3).map((node) => node.target.join(' ')).join(', ')}`);
}

const main = (page: Page) => page.getByRole('main', { name: 'Primary view' });

async function openProject(page: Page): Promise<void> {
  const id = await page.evaluate(() => window.__kestrowDetail!.projectIdByName('Getting Started'));
  await page.evaluate((projectId) => window.__kestrowTest!.navigate('project', projectId!), id);
  await expect(page.getByRole('group', { name: 'Getting Started tasks grid' })).toBeVisible();
  // The notes section follows the rows by a frame or two; the scan and the screenshot take it in too.
  await expect(page.getByRole('region', { name: 'Project detail' }).getByRole('region', { name: 'Notes' })).toBeVisible();
}

async function openView(page: Page, view: 'settings' | 'filter-management', heading: string): Promise<void> {
  await page.evaluate((id) => window.__kestrowTest!.navigate(id), view);
  await expect(main(page).getByRole('heading', { level: 1, name: heading })).toBeVisible();
}

const SCREENS = [
  {
    name: 'daily',
    open: async (page: Page) => {
      await expect(main(page).getByRole('heading', { level: 1, name: 'Daily' })).toBeVisible();
      await expect(main(page).getByRole('row').first()).toBeVisible();
    },
  },
  {
    name: 'project',
    open: async (page: Page) => {
      await openProject(page);
      await page.getByRole('button', { name: 'Switch to flat view' }).click();
      await expect(page.getByRole('grid', { name: 'Getting Started tasks grid' })).toBeVisible();
    },
  },
  {
    name: 'project-tree',
    open: async (page: Page) => {
      await openProject(page);
      const parent = page.getByRole('treegrid', { name: 'Task tree' }).getByRole('row', { name: 'Intro and getting around - complete the subtasks' });
      await expect(parent).toHaveAttribute('aria-expanded', 'true');
    },
  },
  {
    name: 'settings',
    open: (page: Page) => openView(page, 'settings', 'Settings'),
  },
  {
    name: 'palette',
    open: async (page: Page) => {
      await page.keyboard.press('Control+k');
      await expect(page.getByRole('dialog', { name: 'Command palette' }).getByRole('option').first()).toBeVisible();
    },
  },
  {
    name: 'task-page',
    open: async (page: Page) => {
      const id = await page.evaluate(() => window.__kestrowDetail!.taskIdByTitle('How to use this getting started project'));
      await page.evaluate((taskId) => window.__kestrowTest!.navigate('task', taskId), id);
      await expect(page.getByRole('region', { name: 'Properties' })).toBeVisible();
    },
  },
  {
    name: 'planning-sheet',
    open: async (page: Page) => {
      await page.getByRole('button', { name: 'Plan my day' }).click();
      const sheet = page.getByRole('dialog', { name: 'Plan your day' });
      await sheet.getByRole('button', { name: 'Routines, 0 selected' }).click();
      await expect(sheet.getByRole('switch', { name: 'Morning routine (example): excluded' })).toBeVisible();
    },
  },
  {
    name: 'saved-view-with-routine-items',
    open: async (page: Page) => {
      await page.evaluate(() => window.__kestrowTest!.navigate('filter-new'));
      await page.getByRole('button', { name: '+ Add' }).click();
      await page.getByRole('menuitem', { name: 'Project', exact: true }).click();
      await page.keyboard.type('Morning');
      await page.getByRole('option', { name: /Morning routine/ }).click();
      await page.getByRole('button', { name: 'Save filter' }).click();
      await page.getByRole('dialog', { name: 'Save filter as view' }).getByRole('textbox', { name: 'View name' }).fill('Mornings');
      await page.keyboard.press('Enter');
      const grid = page.getByRole('grid', { name: 'Mornings tasks grid' });
      await expect(grid.locator('[data-task-kind="routine"]').first()).toBeVisible();
    },
  },
  {
    name: 'filter-management',
    open: (page: Page) => openView(page, 'filter-management', 'Manage Filters'),
  },
  {
    name: 'tag-management',
    open: async (page: Page) => {
      await page.evaluate(() => window.__kestrowTest!.navigate('tag-management'));
      await expect(main(page).getByRole('row', { name: 'training' })).toBeVisible();
    },
  },
  {
    name: 'whats-active',
    open: async (page: Page) => {
      await page.getByRole('button', { name: "What's active?" }).click();
      await expect(page.getByRole('list', { name: 'Active projects' }).getByRole('listitem').first()).toBeVisible();
    },
  },
  {
    name: 'help-dialog',
    open: async (page: Page) => {
      await main(page).focus();
      await page.keyboard.press('?');
      await expect(page.getByRole('dialog', { name: 'Help' })).toBeVisible();
    },
  },
  {
    name: 'save-filter-dialog',
    open: async (page: Page) => {
      await page.evaluate(() => window.__kestrowTest!.navigate('filter-new'));
      await page.getByRole('button', { name: '+ Add' }).click();
      await page.getByRole('menuitem', { name: 'Next action' }).click();
      await page.getByRole('button', { name: 'Save filter' }).click();
      await expect(page.getByRole('dialog', { name: 'Save filter as view' })).toBeVisible();
    },
  },
  {
    name: 'remove-project-dialog',
    open: async (page: Page) => {
      await openProject(page);
      await page.getByRole('button', { name: /^Status: .*\. Click to change\.$/ }).click();
      await page.getByRole('menu', { name: 'Status' }).getByRole('menuitem', { name: 'Delete' }).click();
      await expect(page.getByRole('alertdialog', { name: 'Remove this project?' })).toBeVisible();
    },
  },
] as const;

for (const width of [1280, 390]) {
  for (const screen of SCREENS) {
    test(`the ${screen.name} screen at ${width} px has no serious or critical accessibility fault`, async ({ app }) => {
      const { page } = app;
      await page.setViewportSize({ width, height: 800 });
      await screen.open(page);
      await saveScreenshot(page, `axe-${screen.name}-${width}`);
      expect(await seriousViolations(page)).toEqual([]);
    });
  }
}
