/** What the list editor offers, which entry is active and what a commit adds. */

export interface ListEditorItem {
  id: string;
  label: string;
}

export interface ListEditorSuggestion extends ListEditorItem {
  section?: string;
}

export type ListEditorEntry = ListEditorSuggestion | string;

const sameText = (a: string, b: string) => a.toLowerCase() === b.toLowerCase();

export function editorSuggestions(
  source: readonly ListEditorSuggestion[],
  items: readonly ListEditorItem[],
  text: string,
): ListEditorSuggestion[] {
  const chosen = new Set(items.map((item) => item.id));
  const needle = text.trim().toLowerCase();
  return source.filter((entry) => !chosen.has(entry.id) && (needle === '' || entry.label.toLowerCase().includes(needle)));
}

export function activeSuggestion(
  suggestions: readonly ListEditorSuggestion[],
  text: string,
  disabledIds: ReadonlySet<string>,
): ListEditorSuggestion | null {
  const enabled = suggestions.filter((entry) => !disabledIds.has(entry.id));
  const typed = text.trim();
  if (typed === '') return enabled[0] ?? null;
  return enabled.find((entry) => sameText(entry.label, typed)) ?? null;
}

/** The entry a commit adds, or null when it adds nothing. Empty text never adds. */
export function commitEntry(options: {
  text: string;
  suggestions: readonly ListEditorSuggestion[];
  source: readonly ListEditorSuggestion[];
  disabledIds: ReadonlySet<string>;
  allowFreeText: boolean;
}): ListEditorEntry | null {
  const typed = options.text.trim();
  if (typed === '') return null;
  const active = activeSuggestion(options.suggestions, typed, options.disabledIds);
  if (active) return active;
  const named = options.source.find((entry) => !options.disabledIds.has(entry.id) && sameText(entry.label, typed));
  if (named) return named;
  return options.allowFreeText ? typed : null;
}

export interface AnchorBox {
  bottom: number;
  right: number;
  width: number;
}

/** Fixed placement under an anchor, kept inside the window. */
export function placeUnderAnchor(anchor: AnchorBox, windowWidth: number): { top: number; left: number; width: number } {
  const width = Math.min(320, Math.max(260, anchor.width));
  const left = Math.max(8, Math.min(anchor.right - width, windowWidth - width - 8));
  return { top: anchor.bottom + 4, left, width };
}
