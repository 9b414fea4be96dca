import { expect, type Locator, type Page } from '@playwright/test';

/** What has focus, in words a failure can be read by. */
function describeFocus(page: Page): Promise<string> {
  return page.evaluate(() => {
    const active = document.activeElement;
    if (!active || active === document.body) return '<body>';
    const name = active.getAttribute('aria-label') ?? active.textContent?.trim().slice(0, 40) ?? '';
    return `${active.tagName.toLowerCase()}[role=${active.getAttribute('role') ?? ''}] "${name}"`;
  });
}

/** Focus is on the target, which is never the page body; a failure tells where focus went instead. */
export async function expectFocusOn(page: Page, target: Locator): Promise<void> {
  try {
    await expect(target).toBeFocused();
  } catch (error) {
    throw new Error(`focus is on ${await describeFocus(page)}, not on the expected target\n${String(error)}`);
  }
}

/** The sidebar's search opened from its button, wherever the window's width has put it. */
export async function openSidebarSearch(page: Page): Promise<Locator> {
  await page.getByRole('button', { name: 'Search', exact: true }).first().focus();
  await page.keyboard.press('Enter');
  const box = page.getByRole('combobox', { name: 'Search tasks, projects, tags' });
  await expect(box).toBeFocused();
  return box;
}

