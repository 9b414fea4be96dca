/**
 * Every key of the program, written once: the key handlers match on it, the palette shows its
 * key caps and the help lists it.
 */

/** Where a key is left to what has focus: any text entry, editable rich text, or nowhere. */
export type StepsAside = 'text-entry' | 'rich-text' | 'text-entry-or-tree-row' | 'never';

/** Who answers the key: the whole program, the layout, or a widget that handles it itself. */
export type KeyOwner = 'program' | 'layout' | 'widget';

export interface Shortcut {
  /** Key caps as shown, for example ["Ctrl", "K"]; "G" then a letter is a go-to sequence. */
  keys: readonly string[];
  /** Other keys that do the same. */
  alternatives?: readonly (readonly string[])[];
  owner: KeyOwner;
  stepsAside: StepsAside;
  /** The help's name for the key; only these keys are listed there, in this table's order. */
  help?: string;
}

export const SHORTCUTS = {
  'nav-daily': { keys: ['G', 'D'], owner: 'layout', stepsAside: 'text-entry' },
  'nav-inbox': { keys: ['G', 'I'], owner: 'layout', stepsAside: 'text-entry' },
  'nav-settings': { keys: ['G', 'S'], owner: 'layout', stepsAside: 'text-entry' },
  'nav-tags': { keys: ['G', 'T'], owner: 'layout', stepsAside: 'text-entry' },
  'edit-field': { keys: ['F2'], owner: 'widget', stepsAside: 'never', help: 'Edit field' },
  'cycle-value': { keys: ['Space'], owner: 'widget', stepsAside: 'never', help: 'Cycle value' },
  'clear-field': { keys: ['Delete'], owner: 'widget', stepsAside: 'never', help: 'Clear field' },
  'action-undo': { keys: ['Ctrl', 'Z'], owner: 'program', stepsAside: 'text-entry', help: 'Undo' },
  'action-redo': { keys: ['Ctrl', 'Y'], alternatives: [['Ctrl', 'Shift', 'Z']], owner: 'program', stepsAside: 'text-entry', help: 'Redo' },
  'action-palette': { keys: ['Ctrl', 'K'], owner: 'layout', stepsAside: 'rich-text', help: 'Search' },
  'action-sidebar': { keys: ['Ctrl', 'B'], owner: 'layout', stepsAside: 'rich-text', help: 'Toggle sidebar' },
  'next-region': { keys: ['F6'], owner: 'layout', stepsAside: 'never', help: 'Switch regions' },
  'action-search': { keys: ['/'], owner: 'layout', stepsAside: 'text-entry' },
  'action-help': { keys: ['?'], owner: 'layout', stepsAside: 'text-entry' },
  'action-report-bug': { keys: ['Ctrl', 'Shift', 'B'], owner: 'layout', stepsAside: 'text-entry' },
  'focus-new-task': { keys: ['N'], alternatives: [['Q']], owner: 'layout', stepsAside: 'text-entry' },
  'toggle-detail-panel': { keys: ['Ctrl', '\\'], owner: 'layout', stepsAside: 'rich-text' },
  'navigate-back': { keys: ['Alt', 'Left'], owner: 'layout', stepsAside: 'text-entry-or-tree-row' },
  'navigate-forward': { keys: ['Alt', 'Right'], owner: 'layout', stepsAside: 'text-entry-or-tree-row' },
} as const satisfies Record<string, Shortcut>;

export type ShortcutId = keyof typeof SHORTCUTS;

export const shortcutEntries = Object.entries(SHORTCUTS) as [ShortcutId, Shortcut][];

/** The keys as one text, for example "Ctrl+K". */
export function shortcutText(keys: readonly string[]): string {
  return keys.join('+');
}

/** Every way of pressing a shortcut, its shown keys first. */
export function keyCombinations(shortcut: Shortcut): readonly (readonly string[])[] {
  return [shortcut.keys, ...(shortcut.alternatives ?? [])];
}

const comboKey = (keys: readonly string[]) => keys.join(' ').toUpperCase();

/** Throws when two shortcuts share keys: one press would have to mean two things. */
export function assertDistinctKeys(entries: readonly (readonly [string, Shortcut])[]): void {
  const owners = new Map<string, string>();
  for (const [id, shortcut] of entries) {
    for (const keys of keyCombinations(shortcut)) {
      const taken = owners.get(comboKey(keys));
      if (taken !== undefined) throw new Error(`Shortcut ${shortcutText(keys)} is bound to both "${taken}" and "${id}"`);
      owners.set(comboKey(keys), id);
    }
  }
}

assertDistinctKeys(shortcutEntries);
