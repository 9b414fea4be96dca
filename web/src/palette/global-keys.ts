import { goToCommandFor, runCommand } from './command-registry';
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
const letter = (event: KeyInput) => event.key.toLowerCase();

/** Undo and redo belong to the text while the user types, so they step aside in any text entry. */
export function undoRedoCommandFor(event: KeyInput): string | null {
  if (!ctrl(event) || event.altKey || isTextEntry(event.target)) return null;
  const key = letter(event);
  if (key === 'z') return event.shiftKey ? 'action-redo' : 'action-undo';
  if (key === 'y' && !event.shiftKey) return 'action-redo';
  return null;
}

/**
 * The layout's keys: the palette, the bug composer, the help, go-to sequences, the quick-add box,
 * the sidebar, the detail panel, history moves and regions. One instance holds the go-to state.
 */
export function createLayoutKeyHandler(actions: LayoutKeyActions) {
  let armedUntil = 0;

  /** True when the key was handled, so its default action is to be suppressed. */
  function handle(event: KeyInput, now: number): boolean {
    if (MODIFIER_KEYS.has(event.key)) return false;
    const typing = isTextEntry(event.target);
    const rich = isEditableRichText(event.target);
    const armed = armedUntil > now;
    armedUntil = 0;
    if (armed && plain(event) && !typing) {
      const command = goToCommandFor(event.key);
      if (command) {
        command.action();
        return true;
      }
    }

    if (ctrl(event) && !event.altKey) {
      const key = letter(event);
      if (key === 'k' && !event.shiftKey) return !rich && runCommand('action-palette');
      if (key === 'b' && event.shiftKey) return !typing && runCommand('action-report-bug');
      if (key === 'b') return !rich && runCommand('action-sidebar');
      if (event.key === '\\' || event.code === 'Backslash') {
        if (rich) return false;
        if (!actions.isCompact()) actions.togglePanel();
        return true;
      }
      return false;
    }

    if (event.altKey && !event.ctrlKey && !event.metaKey && !event.shiftKey) {
      if (event.key !== 'ArrowLeft' && event.key !== 'ArrowRight') return false;
      if (typing || isInTreeRowOrColumnHeader(event.target)) return false;
      if (event.key === 'ArrowLeft') actions.navigateBack();
      else actions.navigateForward();
      return true;
    }

    if (event.key === 'F6') {
      actions.focusNextRegion();
      return true;
    }

    if (!plain(event) || typing) return false;
    if (event.key === '/') return runCommand('action-search');
    if (event.key === '?') return runCommand('action-help');
    const key = letter(event);
    if (key === 'g') {
      armedUntil = now + GO_TO_WINDOW_MS;
      return true;
    }
    if (key === 'n' || key === 'q') return actions.focusNewTask();
    return false;
  }

  return { handle };
}
