/**
 * The one place that settles the Escape key for the whole window: the newest open popover
 * first, then the toast on screen, then the topmost sheet or dialog (which the kit's
 * Dialog and Sheet close only when nothing before them took the press).
 */

export interface EscapeEntry {
  close(): void;
  trigger(): HTMLElement | null;
  surface(): HTMLElement | null;
}

const popovers: EscapeEntry[] = [];
let dismissToast: (() => void) | null = null;
const settled = new WeakSet<Event>();

const FOCUSABLE = 'input:not([disabled]), button:not([disabled]), [tabindex]:not([tabindex="-1"])';

/** Registers an open popover at the end of the list; the returned function takes it out again. */
export function pushEscapeEntry(entry: EscapeEntry): () => void {
  popovers.push(entry);
  return () => {
    const index = popovers.indexOf(entry);
    if (index >= 0) popovers.splice(index, 1);
  };
}

/** The popovers opened after this one, which count as inside it for an outside press. */
export function entriesOpenedAfter(entry: EscapeEntry): EscapeEntry[] {
  const index = popovers.indexOf(entry);
  return index < 0 ? [] : popovers.slice(index + 1);
}

export function openPopoverCount(): number {
  return popovers.length;
}

/** The toast viewport hands in its dismissal while a toast is on screen, and null after. */
export function setToastEscape(dismiss: (() => void) | null): void {
  dismissToast = dismiss;
}

/** The trigger itself when it takes focus, else its first enabled control. */
export function focusTrigger(trigger: HTMLElement | null): void {
  if (!trigger || !trigger.isConnected) return;
  if (trigger.matches(FOCUSABLE) || trigger.tabIndex >= 0) {
    trigger.focus();
    return;
  }
  trigger.querySelector<HTMLElement>(FOCUSABLE)?.focus();
}

function onEscape(event: KeyboardEvent): void {
  if (event.key !== 'Escape' || event.isComposing) return;
  const top = popovers[popovers.length - 1];
  if (top) {
    settled.add(event);
    event.preventDefault();
    event.stopImmediatePropagation();
    const trigger = top.trigger();
    top.close();
    focusTrigger(trigger);
    return;
  }
  if (dismissToast) {
    // Editors still see the key; sheets, dialogs and global keys step aside.
    settled.add(event);
    event.preventDefault();
    dismissToast();
  }
}

// Installed when the module loads, so it runs before any dialog library's own listener.
if (typeof document !== 'undefined') document.addEventListener('keydown', onEscape, true);
