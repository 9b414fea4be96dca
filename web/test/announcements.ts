import type { Politeness } from '../src/shell/notices/announce';

/** Lines currently in one of the announcer's live logs. */
export function announced(politeness: Politeness = 'polite'): string[] {
  const log = document.querySelector(`[data-slot="announcer"] [aria-live="${politeness}"]`);
  return log ? Array.from(log.children, (line) => line.textContent ?? '') : [];
}
