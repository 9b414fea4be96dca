/** Where a key came from, as the global keys need to know it. */

const NON_TEXT_INPUT_TYPES = new Set([
  'button',
  'checkbox',
  'color',
  'file',
  'hidden',
  'image',
  'radio',
  'range',
  'reset',
  'submit',
]);

const EDITABLE = '[contenteditable=""], [contenteditable="true"], [contenteditable="plaintext-only"]';

function asElement(target: EventTarget | null): Element | null {
  return target instanceof Element ? target : null;
}

export function isEditableRichText(target: EventTarget | null): boolean {
  const element = asElement(target);
  if (!(element instanceof HTMLElement)) return false;
  return element.isContentEditable || element.closest(EDITABLE) !== null;
}

/** A text box, a text area or editable rich text. */
export function isTextEntry(target: EventTarget | null): boolean {
  const element = asElement(target);
  if (element instanceof HTMLTextAreaElement) return true;
  if (element instanceof HTMLInputElement) return !NON_TEXT_INPUT_TYPES.has(element.type);
  return isEditableRichText(element);
}

/** Inside a row of a tree or a column header of a grid, where Alt+arrows belong to the widget. */
export function isInTreeRowOrColumnHeader(target: EventTarget | null): boolean {
  const element = asElement(target);
  if (!element) return false;
  return element.closest('[role="treegrid"] [role="row"], [role="treeitem"], [role="columnheader"]') !== null;
}
