import type { Locator, Page } from '@playwright/test';

/** Cut text that shows an ellipsis: a flex box never draws one, whatever its text-overflow says. */
export function cutWithEllipsis(cell: Locator) {
  return cell.evaluate((element) => {
    const style = getComputedStyle(element);
    return {
      cut: element.scrollWidth > element.clientWidth,
      ellipsis: style.textOverflow === 'ellipsis' && style.overflowX === 'hidden' && style.whiteSpace === 'nowrap' && !style.display.includes('flex'),
    };
  });
}

/** Adds a task to today's list through the Daily view's quick add. */
export async function addToDaily(page: Page, title: string) {
  const input = page.locator('#task-input-daily');
  await input.fill(title);
  await input.press('Enter');
  await input.press('Enter');
}
