import type { Locator, Page } from '@playwright/test';

/** Cut text that shows an ellipsis: a flex box never draws one, whatever its text-overflow says. */
export function cutWithEllipsis(cell: Locator) {
  return cell.evaluate((element) => {
    const style = getComputedStyle(element);
    // A text clamped to some lines is cut below its last line, which ends in the ellipsis.
    const clampOf = (e: Element) => getComputedStyle(e).getPropertyValue('-webkit-line-clamp') !== 'none';
    const clamped = [element, ...element.children].find(clampOf);
    if (clamped) return { cut: clamped.scrollHeight > clamped.clientHeight, ellipsis: getComputedStyle(clamped).overflowY === 'hidden' };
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
