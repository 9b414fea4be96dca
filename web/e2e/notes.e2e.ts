import type { Page } from '@playwright/test';
import { artifactPath } from './artifacts';
import { announcedLines, expect as baseExpect, test, type AppPage } from './fixtures';

// The editor renders in steps (load, then the note); a busy machine needs more than the default wait.
const expect = baseExpect.configure({ timeout: 15_000 });

const LINK_REFUSED = 'Link not added — only http, https, mailto, task, and project links are allowed';

async function openNote(page: Page, taskId: string, markdown?: string): Promise<void> {
  await page.evaluate(([id, md]) => window.__kestrowTest?.notes.open(id as string, md ?? undefined), [taskId, markdown ?? null]);
  await expect(page.getByRole('heading', { level: 2, name: `Task ${taskId}` })).toBeVisible();
}

const editorOf = (page: Page) => page.getByTestId('notes-demo').getByRole('textbox', { name: 'Description' });

/** Moves focus with Tab until the note's text box has it. */
async function tabIntoEditor(page: Page): Promise<void> {
  for (let i = 0; i < 80; i += 1) {
    if (await editorOf(page).evaluate((el) => el === document.activeElement).catch(() => false)) return;
    await page.keyboard.press('Tab');
  }
  await expect(editorOf(page)).toBeFocused();
}

async function expectClean(app: AppPage): Promise<void> {
  const violations = await app.page.evaluate(() => (window as unknown as { __violations: string[] }).__violations);
  expect(violations).toEqual([]);
  expect(app.offHost).toEqual([]);
}

test('a note typed and closed within the autosave delay is kept', async ({ app }) => {
  const { page } = app;
  await openNote(page, 'kept');
  const toggle = page.getByRole('button', { name: 'Description' });
  await expect(toggle).toHaveAttribute('aria-expanded', 'false');
  await toggle.focus();
  await page.keyboard.press('Enter');
  await expect(toggle).toHaveAttribute('aria-expanded', 'true');
  await tabIntoEditor(page);
  await page.keyboard.type('Call the plumber before Friday');
  // Closed at once, long before the 500 ms report delay has run out.
  await page.evaluate(() => window.__kestrowTest?.notes.close());
  await expect(page.getByTestId('notes-demo')).toHaveCount(0);
  await expect.poll(() => page.evaluate(() => window.__kestrowTest?.notes.stored('kept'))).toBe('Call the plumber before Friday');

  await openNote(page, 'kept');
  await expect(editorOf(page)).toHaveText('Call the plumber before Friday');
  await expect(page.locator('[data-slot="word-count"]')).toHaveText('5 words');
  await page.screenshot({ path: artifactPath('notes-kept.png') });
  await expectClean(app);
});

test('two pasted images are both stored and shown', async ({ app }) => {
  const { page } = app;
  await openNote(page, 'images', 'Screenshots of the error:');
  await tabIntoEditor(page);
  await page.keyboard.press('Control+End');
  await page.evaluate(async () => {
    const picture = (colour: string): Promise<File> =>
      new Promise((resolve) => {
        const canvas = document.createElement('canvas');
        canvas.width = 160;
        canvas.height = 90;
        const context = canvas.getContext('2d');
        if (context) {
          context.fillStyle = colour;
          context.fillRect(0, 0, 160, 90);
        }
        canvas.toBlob((blob) => resolve(new File([blob ?? new Blob()], `${colour}.png`, { type: 'image/png' })), 'image/png');
      });
    const data = new DataTransfer();
    data.items.add(await picture('#3b82f6'));
    data.items.add(await picture('#f97316'));
    const target = document.querySelector('[data-testid="notes-demo"] [role="textbox"]');
    target?.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  });
  const shown = page.getByTestId('notes-demo').locator('[data-slot="rte-image"] img');
  await expect(shown).toHaveCount(2);
  await expect.poll(() => shown.evaluateAll((imgs) => imgs.map((img) => (img as HTMLImageElement).naturalWidth))).toEqual([160, 160]);
  await expect.poll(() => announcedLines(page, 'polite')).toContain('Pasted 2 images');

  // The alt text of the first image, from the keyboard.
  await page.getByRole('textbox', { name: 'Image alt text' }).first().focus();
  await page.keyboard.type('Blue error screen');
  await page.keyboard.press('Tab');
  await expect
    .poll(() => page.evaluate(() => window.__kestrowTest?.notes.stored('images')))
    .toMatch(/^Screenshots of the error:\n\n!\[Blue error screen\]\(asset:\/\/image\/[0-9a-f]{64}\.png\)\n\n!\[\]\(asset:\/\/image\/[0-9a-f]{64}\.png\)$/);
  const stored = (await page.evaluate(() => window.__kestrowTest?.notes.stored('images'))) ?? '';
  const names = [...stored.matchAll(/asset:\/\/image\/([0-9a-f]{64})/g)].map((m) => m[1]);
  expect(new Set(names).size).toBe(2);
  await page.screenshot({ path: artifactPath('notes-images.png') });
  await expectClean(app);
});

test('a "javascript:" link is refused, typed, prompted or stored', async ({ app }) => {
  const { page } = app;
  await openNote(page, 'links', 'Read the docs here');
  await tabIntoEditor(page);
  const answers = ['javascript:alert(document.domain)', 'https://example.com/docs'];
  page.on('dialog', (dialog) => {
    expect(dialog.message()).toBe('Link URL');
    void dialog.accept(answers.shift() ?? '');
  });
  await page.keyboard.press('Control+a');
  await page.keyboard.press('Control+k');
  await expect.poll(() => announcedLines(page, 'polite')).toContain(LINK_REFUSED);
  await expect(editorOf(page).locator('a')).toHaveCount(0);

  await page.keyboard.press('Control+End');
  await page.keyboard.type(' or [this](javascript:alert(1))');
  await expect(editorOf(page)).toContainText('[this](javascript:alert(1))');
  await expect(editorOf(page).locator('a')).toHaveCount(0);

  await page.keyboard.press('Control+a');
  await page.keyboard.press('Control+k');
  await expect(editorOf(page).locator('a')).toHaveAttribute('href', 'https://example.com/docs');
  await page.screenshot({ path: artifactPath('notes-link-refused.png') });

  await openNote(page, 'stored-links', '[bad](javascript:alert(1)) [worse](JaVaScRiPt:alert(2)) [good](https://example.com)');
  await expect(editorOf(page).locator('a')).toHaveCount(1);
  await expect(editorOf(page).locator('a')).toHaveAttribute('href', 'https://example.com');
  expect(await page.title()).toBe('Kestrow');
  await expectClean(app);
});

test('the slash menu is used from the keyboard and follows its substring rule', async ({ app }) => {
  const { page } = app;
  await openNote(page, 'slash', 'Plan');
  await tabIntoEditor(page);
  await page.keyboard.press('Control+End');
  await page.keyboard.press('Enter');
  await page.keyboard.type('/que');
  const menu = page.locator('[data-slot="rte-slash-menu"]');
  await expect(menu).toHaveText('No matches');
  await page.keyboard.press('Backspace');
  await page.keyboard.press('Backspace');
  await page.keyboard.type('uo');
  await expect(menu.getByRole('option')).toHaveText(['Quote']);
  await page.keyboard.press('Backspace');
  await page.keyboard.press('Backspace');
  await page.keyboard.press('Backspace');
  await expect(menu.getByRole('option')).toHaveCount(10);
  await page.keyboard.press('ArrowDown');
  await expect(menu.getByRole('option', { name: 'Heading 2' })).toHaveAttribute('aria-selected', 'true');
  await page.screenshot({ path: artifactPath('notes-slash-menu.png') });
  await page.keyboard.press('Enter');
  await expect(menu).toHaveCount(0);
  await page.keyboard.type('Steps');
  await page.keyboard.press('Tab');
  await expect.poll(() => page.evaluate(() => window.__kestrowTest?.notes.stored('slash'))).toBe('Plan\n\n## Steps');

  // In the compact layout the menu is a sheet along the bottom of the window.
  await page.setViewportSize({ width: 420, height: 800 });
  await expect(page.locator('body')).toHaveAttribute('data-rte-compact', 'true');
  await tabIntoEditor(page);
  await page.keyboard.press('Control+End');
  await page.keyboard.press('Enter');
  await page.keyboard.type('/li');
  await expect(menu).toHaveAttribute('data-layout', 'sheet');
  const sheet = await menu.boundingBox();
  expect(sheet?.width).toBe(420);
  expect((sheet?.y ?? 0) + (sheet?.height ?? 0)).toBe(800);
  await page.screenshot({ path: artifactPath('notes-slash-sheet-compact.png') });
  await page.keyboard.press('Escape');
  await expect(menu).toHaveCount(0);
  await expectClean(app);
});

test('the outline jumps to a heading and the note downloads, from the keyboard', async ({ app }) => {
  const { page } = app;
  await openNote(page, 'export', '# Trip\n\n## Packing\n\n- tent\n- stove\n\n## Route\n\nNorth first.');
  await expect(editorOf(page)).toBeVisible();

  await page.getByRole('button', { name: 'Outline' }).focus();
  await page.keyboard.press('Enter');
  const tree = page.getByRole('tree', { name: 'Outline' });
  await expect(tree.getByRole('treeitem')).toHaveText(['Trip', 'Packing', 'Route']);
  await expect(tree.getByRole('treeitem', { name: 'Trip' })).toBeFocused();
  await page.keyboard.press('ArrowDown');
  await page.screenshot({ path: artifactPath('notes-outline.png') });
  await page.keyboard.press('Enter');
  await expect(tree).toHaveCount(0);
  await expect(editorOf(page)).toBeFocused();
  await expect.poll(() => page.evaluate(() => window.getSelection()?.anchorNode?.parentElement?.closest('h2')?.textContent)).toBe('Packing');

  await page.getByRole('button', { name: 'More actions' }).focus();
  await page.keyboard.press('Enter');
  const menu = page.getByRole('menu', { name: 'More actions' });
  await expect(menu.getByRole('menuitem')).toHaveText(['Copy markdown', 'Copy plain', 'Download .md', 'Print PDF']);
  await expect(menu.getByRole('menuitem', { name: 'Copy markdown' })).toBeFocused();
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await expect(menu.getByRole('menuitem', { name: 'Download .md' })).toBeFocused();
  const download = page.waitForEvent('download');
  await page.keyboard.press('Enter');
  expect((await download).suggestedFilename()).toBe('task-export.md');
  await expect(page.locator('[data-slot="toast"]')).toContainText('Markdown saved');
  await expect(menu).toHaveCount(0);
  await expectClean(app);
});
