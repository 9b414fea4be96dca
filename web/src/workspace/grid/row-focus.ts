/** Moving keyboard focus between a grid's rows and its header cells, by control index and left edge. */

const CONTROL_SELECTOR = 'button, input, textarea, select, a[href], [contenteditable="true"], [tabindex]';

/** A row's focusable controls in document order; drag handles are left out. */
export function rowControls(row: Element): HTMLElement[] {
  return [...row.querySelectorAll<HTMLElement>(CONTROL_SELECTOR)].filter(
    (element) => !element.closest('[data-drag-handle]') && !element.hasAttribute('disabled') && element.closest('[data-row-index]') === row,
  );
}

/** Every focusable control of a row, drag handle included, for the roving tab index. */
export function rowTabStops(row: Element): HTMLElement[] {
  return [...row.querySelectorAll<HTMLElement>(CONTROL_SELECTOR)].filter((element) => element.closest('[data-row-index]') === row);
}

/** Gives every tab stop of a row the roving tab index, touching only the ones that differ. */
export function setRowTabIndex(row: Element, tabIndex: 0 | -1): void {
  for (const control of rowTabStops(row)) if (control.tabIndex !== tabIndex) control.tabIndex = tabIndex;
}

export function controlIndexOf(row: Element, target: Element): number {
  return rowControls(row).findIndex((control) => control === target || control.contains(target));
}

/** Focuses the control at the index, else the row's leftmost control. */
export function focusRowControl(row: Element, index: number): boolean {
  const controls = rowControls(row);
  const control = controls[index] ?? leftmost(controls);
  control?.focus();
  return control !== undefined;
}

function leftmost(elements: readonly HTMLElement[]): HTMLElement | undefined {
  return elements.reduce<HTMLElement | undefined>(
    (best, element) => (!best || element.getBoundingClientRect().left < best.getBoundingClientRect().left ? element : best),
    undefined,
  );
}

export function nearestByLeftEdge<T extends Element>(candidates: readonly T[], left: number): T | undefined {
  let best: T | undefined;
  let distance = Infinity;
  for (const candidate of candidates) {
    const d = Math.abs(candidate.getBoundingClientRect().left - left);
    if (d < distance) {
      best = candidate;
      distance = d;
    }
  }
  return best;
}

export function gridContainerOf(element: Element): Element | null {
  return element.closest('[data-grid-container]');
}

export function headerCells(container: Element): HTMLElement[] {
  return [...container.querySelectorAll<HTMLElement>('.grid-header-row [role="columnheader"] button')];
}

export function rowsOf(container: Element): HTMLElement[] {
  return [...container.querySelectorAll<HTMLElement>('[data-row-index]')];
}

/** From the first row up into the header: the header cell nearest above the control. */
export function focusNearestHeaderCell(from: Element): boolean {
  const container = gridContainerOf(from);
  const cell = container ? nearestByLeftEdge(headerCells(container), from.getBoundingClientRect().left) : undefined;
  cell?.focus();
  return cell !== undefined;
}

export function focusLastHeaderCell(from: Element): boolean {
  const container = gridContainerOf(from);
  const cell = container ? headerCells(container).at(-1) : undefined;
  cell?.focus();
  return cell !== undefined;
}

/** From a header cell down: the first row's control nearest below it. */
export function focusFirstRowBelow(headerCell: Element): boolean {
  const container = gridContainerOf(headerCell);
  const first = container ? rowsOf(container)[0] : undefined;
  const control = first ? nearestByLeftEdge(rowControls(first), headerCell.getBoundingClientRect().left) : undefined;
  control?.focus();
  return control !== undefined;
}

/**
 * Shift+Tab on a row's first control: to the last control of the previous row, from the first row
 * to the last header cell. Returns the row index that took focus, or null when the key is left alone.
 */
export function shiftTabFromRow(row: Element, index: number, target: Element, previousRow: Element | null): number | null {
  if (rowControls(row)[0] !== target) return null;
  if (index === 0) return focusLastHeaderCell(target) ? -1 : null;
  const last = previousRow ? rowControls(previousRow).at(-1) : undefined;
  if (!last) return null;
  last.focus();
  return index - 1;
}
