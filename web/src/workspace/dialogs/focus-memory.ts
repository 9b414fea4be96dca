/** Where the caret was when a dialog opened, so staying can put the user back exactly there. */

export interface FocusMemory {
  element: HTMLElement | null;
  offsets: { start: number | null; end: number | null } | null;
  range: Range | null;
}

const isTextControl = (element: Element | null): element is HTMLInputElement | HTMLTextAreaElement =>
  element instanceof HTMLTextAreaElement || element instanceof HTMLInputElement;

export function rememberFocus(): FocusMemory {
  const active = document.activeElement instanceof HTMLElement ? document.activeElement : null;
  if (!active || active === document.body) return { element: null, offsets: null, range: null };
  if (isTextControl(active)) {
    try {
      return { element: active, offsets: { start: active.selectionStart, end: active.selectionEnd }, range: null };
    } catch {
      return { element: active, offsets: null, range: null };
    }
  }
  const selection = document.getSelection();
  const range = selection && selection.rangeCount > 0 ? selection.getRangeAt(0) : null;
  const inside = range && active.contains(range.commonAncestorContainer) ? range.cloneRange() : null;
  return { element: active, offsets: null, range: inside };
}

/** Focuses the remembered element with its selection, else the page's first place to type. */
export function restoreFocus(memory: FocusMemory): void {
  const { element } = memory;
  if (element && element.isConnected && element !== document.body) {
    element.focus();
    if (isTextControl(element) && memory.offsets) {
      try {
        element.setSelectionRange(memory.offsets.start, memory.offsets.end);
      } catch {
        // Inputs without a caret (dates, numbers) cannot take a selection back.
      }
    } else if (memory.range && memory.range.startContainer.isConnected) {
      const selection = document.getSelection();
      selection?.removeAllRanges();
      selection?.addRange(memory.range);
    }
    return;
  }
  document.querySelector<HTMLElement>('input[type="text"], input:not([type]), textarea, [contenteditable="true"]')?.focus();
}
