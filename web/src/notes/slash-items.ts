import type { ChainedCommands } from '@tiptap/core';

export type SlashItemId =
  | 'h1'
  | 'h2'
  | 'h3'
  | 'bullet'
  | 'numbered'
  | 'checklist'
  | 'code'
  | 'quote'
  | 'divider'
  | 'image';

export interface SlashMenuItem {
  id: SlashItemId;
  label: string;
  /** Adds the item's effect to a chain that has already removed the typed command. */
  apply(chain: ChainedCommands): ChainedCommands;
}

export const SLASH_MENU_ITEMS: readonly SlashMenuItem[] = [
  { id: 'h1', label: 'Heading 1', apply: (c) => c.toggleHeading({ level: 1 }) },
  { id: 'h2', label: 'Heading 2', apply: (c) => c.toggleHeading({ level: 2 }) },
  { id: 'h3', label: 'Heading 3', apply: (c) => c.toggleHeading({ level: 3 }) },
  { id: 'bullet', label: 'Bullet list', apply: (c) => c.toggleBulletList() },
  { id: 'numbered', label: 'Numbered list', apply: (c) => c.toggleOrderedList() },
  { id: 'checklist', label: 'Checklist', apply: (c) => c.toggleTaskList() },
  { id: 'code', label: 'Code block', apply: (c) => c.toggleCodeBlock() },
  { id: 'quote', label: 'Quote', apply: (c) => c.toggleBlockquote() },
  { id: 'divider', label: 'Divider', apply: (c) => c.setHorizontalRule() },
  // Images arrive by pasting; choosing this only clears the typed command.
  { id: 'image', label: 'Image', apply: (c) => c },
];

/** Items whose label holds the query, compared in lower case. */
export function matchSlashItems(query: string, items: readonly SlashMenuItem[] = SLASH_MENU_ITEMS): SlashMenuItem[] {
  const needle = query.toLowerCase();
  return items.filter((item) => item.label.toLowerCase().includes(needle));
}
