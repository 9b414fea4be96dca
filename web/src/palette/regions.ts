/** The regions F6 moves between, in order; the detail panel only while it is open. */
const REGION_SELECTORS = ['[data-slot="sidebar"]', '[data-slot="primary-region"]', '[data-slot="detail-panel"]'];

const FOCUSABLE = 'input:not([disabled]), button:not([disabled]), [tabindex]:not([tabindex="-1"])';

function firstFocusable(region: Element): HTMLElement | null {
  for (const candidate of region.querySelectorAll<HTMLElement>(FOCUSABLE)) {
    if (candidate.getClientRects().length > 0 || candidate === document.activeElement) return candidate;
  }
  return null;
}

/** Moves focus into the next region that has something to focus, wrapping around. */
export function focusNextRegion(): void {
  const regions = REGION_SELECTORS.map((selector) => document.querySelector(selector)).filter(
    (region): region is Element => region !== null,
  );
  if (regions.length === 0) return;
  const active = document.activeElement;
  const current = regions.findIndex((region) => active !== null && region.contains(active));
  for (let step = 1; step <= regions.length; step += 1) {
    const region = regions[(current + step + regions.length) % regions.length];
    const target = region ? firstFocusable(region) : null;
    if (target) {
      target.focus();
      return;
    }
  }
}
