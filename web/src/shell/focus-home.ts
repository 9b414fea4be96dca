/**
 * Keyboard focus always has a home. After a change of view it goes to the new view (its element
 * marked `data-focus-first`, else the primary region itself), and when the focused control goes
 * away with the action it ran, it goes to the nearest survivor: the same control of the row now at
 * that place, the control that opened what closed, or the first control of the region. One watcher
 * for the whole frame, so no screen or action has to remember to hand focus on.
 */

const PRIMARY_SELECTOR = '[data-slot="primary-region"]';
const FIRST_TARGET_SELECTOR = '[data-focus-first]';
const ITEM_SELECTOR = '[role="row"], [role="treeitem"], [role="option"], [role="listitem"], li, [data-focus-item]';
const LIST_SELECTOR = '[role="grid"], [role="treegrid"], [role="tree"], [role="listbox"], [role="list"], ul, ol, [data-focus-items]';
const REGION_SELECTOR = '[role="dialog"], [role="alertdialog"], main, aside, nav, [role="region"][aria-label], [data-focus-region]';
const MODAL_SELECTOR = '[role="dialog"], [role="alertdialog"]';
const CONTROL_SELECTOR =
  'button, input, textarea, select, a[href], [contenteditable="true"], [tabindex]:not([tabindex="-1"]), [role="checkbox"], [role="switch"]';
const HISTORY_LENGTH = 8;

/** Where a control sat when it took focus, enough to find its like after it is gone. */
interface Place {
  element: HTMLElement;
  item: ItemPlace | null;
  region: Element | null;
}

interface ItemPlace {
  list: Element;
  index: number;
  key: string | null;
  /** The control's mark within its item, else its position among the item's controls. */
  control: string | number;
}

function isDisabled(element: Element): boolean {
  return (element as HTMLButtonElement).disabled === true || element.closest('fieldset:disabled') !== null;
}

function isShown(element: Element): boolean {
  if (element.closest('[inert], [hidden]')) return false;
  const check = (element as { checkVisibility?: (options?: object) => boolean }).checkVisibility;
  if (check) return check.call(element, { visibilityProperty: true });
  return element.getClientRects().length > 0;
}

export function isUsable(element: Element | null): element is HTMLElement {
  return element instanceof HTMLElement && element.isConnected && element !== document.body && !isDisabled(element) && isShown(element);
}

/** True when focus rests nowhere in particular: the page body, nothing, or the primary region itself. */
export function isNoControlFocused(active: Element | null = document.activeElement): boolean {
  return active === null || active === document.body || (active instanceof HTMLElement && active.matches(PRIMARY_SELECTOR));
}

/**
 * Whether a focus return that comes due after a close (a timer, a microtask, a save awaited) may
 * land: only when focus went away with what closed. A control focused since, by the user or by
 * the next view, keeps it.
 */
export function focusWasLost(leaving: Element | null = null): boolean {
  const active = document.activeElement;
  if (leaving && active && leaving.contains(active)) return true;
  return !isUsable(active);
}

function controlsOf(root: Element): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>(CONTROL_SELECTOR)].filter(isUsable);
}

function listOf(item: Element): Element | null {
  return item.parentElement?.closest(LIST_SELECTOR) ?? null;
}

function itemsOf(list: Element): Element[] {
  return [...list.querySelectorAll(ITEM_SELECTOR)].filter((item) => listOf(item) === list);
}

function itemKey(item: Element): string | null {
  return item.getAttribute('data-task-id') ?? item.getAttribute('data-focus-key');
}

function controlMark(control: HTMLElement, item: Element): string | number {
  const marked = control.closest('[data-cell], [data-column]');
  if (marked && item.contains(marked)) return `${marked.getAttribute('data-cell') ?? ''}|${marked.getAttribute('data-column') ?? ''}`;
  return controlsOf(item).indexOf(control);
}

function placeOf(element: HTMLElement): Place {
  const item = element.closest(ITEM_SELECTOR);
  const list = item ? listOf(item) : null;
  return {
    element,
    item:
      item && list && item !== element
        ? { list, index: itemsOf(list).indexOf(item), key: itemKey(item), control: controlMark(element, item) }
        : item && list
          ? { list, index: itemsOf(list).indexOf(item), key: itemKey(item), control: -1 }
          : null,
    region: element.closest(REGION_SELECTOR),
  };
}

function controlLike(item: Element, control: string | number): HTMLElement | null {
  if (control === -1) return isUsable(item) ? (item as HTMLElement) : null;
  const controls = controlsOf(item);
  const same = typeof control === 'string' ? controls.find((c) => controlMark(c, item) === control) : controls[control];
  return same ?? controls[0] ?? (isUsable(item) && (item as HTMLElement).tabIndex >= -1 ? (item as HTMLElement) : null);
}

/** The same control in the item now at the place (else the one before), else the list itself. */
function survivorInList(place: ItemPlace): HTMLElement | null {
  if (!place.list.isConnected) return null;
  const items = itemsOf(place.list);
  const same = place.key !== null ? items.find((item) => itemKey(item) === place.key) : undefined;
  for (const item of [same, items[place.index], items[place.index - 1]]) {
    const control = item ? controlLike(item, place.control) : null;
    if (control) return control;
  }
  const list = place.list as HTMLElement;
  return isUsable(list) && list.hasAttribute('tabindex') ? list : null;
}

function primaryRegion(): HTMLElement | null {
  return document.querySelector<HTMLElement>(PRIMARY_SELECTOR);
}

/** The view's own first target, else the primary region, so the next Tab starts inside the view. */
function arrivalTarget(): HTMLElement | null {
  const primary = primaryRegion();
  if (!primary || !isShown(primary)) return null;
  const first = primary.querySelector(FIRST_TARGET_SELECTOR);
  return isUsable(first) ? first : primary;
}

function firstInRegion(region: Element): HTMLElement | null {
  if (region.matches(PRIMARY_SELECTOR)) return arrivalTarget();
  const first = region.querySelector(FIRST_TARGET_SELECTOR);
  return isUsable(first) ? first : (controlsOf(region)[0] ?? null);
}

function insideOpenModal(element: Element): boolean {
  const modal = element.closest(MODAL_SELECTOR);
  return modal !== null && isShown(modal);
}

interface Watcher {
  history: Place[];
  /** A control that was disabled while its work runs: it gets focus back when enabled again. */
  waitingFor: HTMLElement | null;
  /** Focus went to the body while its control was still there (a press on empty space): left alone. */
  released: boolean;
  arrivalPending: boolean;
  /** Until the user acts, a first target drawn late takes focus from the bare primary region. */
  arrivalWatch: boolean;
  serial: number;
}

const state: Watcher = { history: [], waitingFor: null, released: true, arrivalPending: false, arrivalWatch: false, serial: 0 };

function remember(element: HTMLElement): void {
  state.history = [placeOf(element), ...state.history.filter((place) => place.element !== element)].slice(0, HISTORY_LENGTH);
  state.released = false;
  state.waitingFor = null;
}

function give(target: HTMLElement): void {
  target.focus({ preventScroll: false });
}

/** The nearest survivor of the place focus was lost from, walking back through where it had been. */
export function findSurvivor(history: readonly Place[]): HTMLElement | null {
  for (const place of history) {
    if (isUsable(place.element)) return place.element;
    const inList = place.item ? survivorInList(place.item) : null;
    if (inList) return inList;
  }
  for (const place of history) {
    if (place.region?.isConnected && isShown(place.region)) {
      const first = firstInRegion(place.region);
      if (first) return first;
    }
  }
  return arrivalTarget();
}

function settleArrival(active: Element | null): void {
  const primary = primaryRegion();
  if (!primary) return;
  const panel = document.querySelector('[data-slot="detail-panel"]');
  if (active && active !== primary && (primary.contains(active) || panel?.contains(active))) {
    state.arrivalPending = false;
    return;
  }
  // A dialog still open (the palette that ran the command) hands focus on as it closes.
  if (active && active !== document.body && insideOpenModal(active)) return;
  state.arrivalPending = false;
  const target = arrivalTarget();
  if (target && target !== active) give(target);
  state.arrivalWatch = true;
}

function check(): void {
  const active = document.activeElement;
  if (state.arrivalPending) {
    settleArrival(active);
    if (state.arrivalPending) return;
  }
  if (state.arrivalWatch && active === primaryRegion()) {
    const target = arrivalTarget();
    if (target && target !== active) {
      state.arrivalWatch = false;
      give(target);
      return;
    }
  }
  if (isUsable(active)) return;
  const lost = state.history[0];
  if (!lost || state.released) return;
  const waiting = state.waitingFor;
  if (waiting && waiting.isConnected && isShown(waiting)) {
    if (isUsable(waiting)) give(waiting);
    return;
  }
  state.waitingFor = null;
  const element = lost.element;
  const disabledInPlace = element.isConnected && isShown(element) && isDisabled(element);
  if (disabledInPlace) {
    state.waitingFor = element;
    return;
  }
  if (isUsable(element)) {
    if (active === document.body || active === null) state.released = true;
    return;
  }
  const survivor = findSurvivor(state.history);
  if (survivor) give(survivor);
}

let scheduled = false;
function scheduleCheck(): void {
  if (scheduled) return;
  scheduled = true;
  setTimeout(() => {
    scheduled = false;
    check();
  }, 0);
}

/** Tells the watcher the view changed: focus goes to the new view once it is drawn. */
export function arriveAtView(): void {
  state.serial += 1;
  state.arrivalPending = true;
  scheduleCheck();
}

/** Counts changes of view, so an overlay can tell that the place it came from was left. */
export function viewSerial(): number {
  return state.serial;
}

/** Focuses the current view's first target, else the primary region; false when there is none. */
export function focusView(): boolean {
  const target = arrivalTarget();
  target?.focus();
  return target !== null;
}

/** Starts the watcher for the document; returns its stop. */
export function watchFocus(): () => void {
  const onFocusIn = (event: FocusEvent) => {
    const target = event.target;
    if (!(target instanceof HTMLElement) || target === document.body) return;
    if (state.arrivalWatch && !target.matches(PRIMARY_SELECTOR)) state.arrivalWatch = false;
    remember(target);
  };
  const onFocusOut = (event: FocusEvent) => {
    if (event.relatedTarget === null) scheduleCheck();
  };
  const onUserAct = () => {
    state.arrivalWatch = false;
  };
  // The check waits for the task after the change: asking here whether the focused control is still
  // shown would make the engine recompute style in the middle of every render that touches the page.
  const observer = new MutationObserver(scheduleCheck);
  document.addEventListener('focusin', onFocusIn);
  document.addEventListener('focusout', onFocusOut);
  document.addEventListener('keydown', onUserAct, true);
  document.addEventListener('pointerdown', onUserAct, true);
  observer.observe(document.body, {
    subtree: true,
    childList: true,
    attributes: true,
    attributeFilter: ['disabled', 'hidden', 'inert', 'style', 'class', 'data-state', 'aria-hidden'],
  });
  return () => {
    observer.disconnect();
    document.removeEventListener('focusin', onFocusIn);
    document.removeEventListener('focusout', onFocusOut);
    document.removeEventListener('keydown', onUserAct, true);
    document.removeEventListener('pointerdown', onUserAct, true);
    state.history = [];
    state.waitingFor = null;
    state.released = true;
    state.arrivalPending = false;
    state.arrivalWatch = false;
  };
}
