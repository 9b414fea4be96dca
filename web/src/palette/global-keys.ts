import { keyCombinations, shortcutEntries, type ShortcutId, type StepsAside } from '../shell/shortcuts';
import { runCommand } from './command-registry';
import { isEditableRichText, isInTreeRowOrColumnHeader, isTextEntry } from './key-targets';

export const GO_TO_WINDOW_MS = 1000;

/** Keys of the layout that are not commands of their own. */
export interface LayoutKeyActions {
  focusNewTask(): boolean;
  togglePanel(): void;
  isCompact(): boolean;
  navigateBack(): void;
  navigateForward(): void;
  focusNextRegion(): void;
}

type KeyInput = Pick<KeyboardEvent, 'key' | 'code' | 'ctrlKey' | 'metaKey' | 'shiftKey' | 'altKey' | 'target'>;

const MODIFIER_KEYS = new Set(['Shift', 'Control', 'Alt', 'Meta', 'CapsLock', 'AltGraph']);

const ctrl = (event: KeyInput) => event.ctrlKey || event.metaKey;
const plain = (event: KeyInput) => !event.ctrlKey && !event.metaKey && !event.altKey;

// Key caps whose event key differs from the cap.
const EVENT_KEYS: Readonly<Record<string, string>> = { Left: 'ArrowLeft', Right: 'ArrowRight', Space: ' ' };

/**
 * Whether the event presses these keys. Ctrl also accepts Meta and letters match in either case;
 * Shift counts only beside Ctrl or Alt, since on its own it only picks a character.
 */
export function presses(event: KeyInput, keys: readonly string[]): boolean {
  const main = keys.at(-1) ?? '';
  const withCtrl = keys.includes('Ctrl');
  const withAlt = keys.includes('Alt');
  if (ctrl(event) !== withCtrl || event.altKey !== withAlt) return false;
  if ((withCtrl || withAlt) && event.shiftKey !== keys.includes('Shift')) return false;
  if (main === '\\') return event.key === '\\' || event.code === 'Backslash';
  return event.key.toLowerCase() === (EVENT_KEYS[main] ?? main).toLowerCase();
}

function stepsAside(rule: StepsAside, target: EventTarget | null): boolean {
  if (rule === 'never') return false;
  if (rule === 'rich-text') return isEditableRichText(target);
  if (rule === 'text-entry-or-tree-row' && isInTreeRowOrColumnHeader(target)) return true;
  return isTextEntry(target);
}

const goToKeys = (keys: readonly string[]) => keys.length === 2 && keys[0] === 'G';

/** The shortcut the event presses among those of one owner, skipping go-to sequences. */
function pressedShortcut(event: KeyInput, owner: 'program' | 'layout') {
  return shortcutEntries.find(
    ([, shortcut]) => shortcut.owner === owner && !goToKeys(shortcut.keys) && keyCombinations(shortcut).some((keys) => presses(event, keys)),
  );
}

/** Undo and redo belong to the text while the user types, so they step aside in any text entry. */
export function undoRedoCommandFor(event: KeyInput): string | null {
  const [id, shortcut] = pressedShortcut(event, 'program') ?? [];
  if (!id || !shortcut || stepsAside(shortcut.stepsAside, event.target)) return null;
  return id;
}

/**
 * The layout's keys: the palette, the bug composer, the help, go-to sequences, the quick-add box,
 * the sidebar, the detail panel, history moves and regions. One instance holds the go-to state.
 */
export function createLayoutKeyHandler(actions: LayoutKeyActions) {
  let armedUntil = 0;

  const ownActions: Partial<Record<ShortcutId, () => boolean>> = {
    'focus-new-task': () => actions.focusNewTask(),
    'toggle-detail-panel': () => {
      if (!actions.isCompact()) actions.togglePanel();
      return true;
    },
    'navigate-back': () => (actions.navigateBack(), true),
    'navigate-forward': () => (actions.navigateForward(), true),
    'next-region': () => (actions.focusNextRegion(), true),
  };

  function goTo(event: KeyInput): boolean {
    const wanted = event.key.toUpperCase();
    const entry = shortcutEntries.find(([, shortcut]) => goToKeys(shortcut.keys) && shortcut.keys[1] === wanted);
    return entry !== undefined && runCommand(entry[0]);
  }

  /** True when the key was handled, so its default action is to be suppressed. */
  function handle(event: KeyInput, now: number): boolean {
    if (MODIFIER_KEYS.has(event.key)) return false;
    const typing = isTextEntry(event.target);
    const armed = armedUntil > now;
    armedUntil = 0;
    if (armed && plain(event) && !typing && goTo(event)) return true;

    const pressed = pressedShortcut(event, 'layout');
    if (pressed) {
      const [id, shortcut] = pressed;
      if (stepsAside(shortcut.stepsAside, event.target)) return false;
      return ownActions[id]?.() ?? runCommand(id);
    }

    if (plain(event) && !typing && event.key.toLowerCase() === 'g') {
      armedUntil = now + GO_TO_WINDOW_MS;
      return true;
    }
    return false;
  }

  return { handle };
}
