/**
 * The commands the palette offers and the keys run. A command's keys come from the shortcut
 * table; the registry refuses a second command under the same id or the same keys.
 */
import { shortcutText } from '../shell/shortcuts';

export type PaletteGroup = 'navigation' | 'actions' | 'settings';

export interface PaletteCommand {
  id: string;
  label: string;
  /** Key names to display, for example ["Ctrl", "K"]. */
  shortcut: readonly string[];
  group: PaletteGroup;
  keywords?: readonly string[];
  /** Offered only while this returns true. */
  when?: () => boolean;
  action: () => void;
}

const registry = new Map<string, PaletteCommand>();

export function registerCommand(command: PaletteCommand): void {
  if (registry.has(command.id)) throw new Error(`Command "${command.id}" is registered twice`);
  const keys = shortcutText(command.shortcut);
  const clash = keys === '' ? undefined : [...registry.values()].find((other) => shortcutText(other.shortcut) === keys);
  if (clash) throw new Error(`Commands "${clash.id}" and "${command.id}" are both bound to ${keys}`);
  registry.set(command.id, command);
}

function isAvailable(command: PaletteCommand): boolean {
  return command.when === undefined || command.when();
}

export function getAvailableCommands(): PaletteCommand[] {
  return [...registry.values()].filter(isAvailable);
}

export function clearCommands(): void {
  registry.clear();
}

/** Runs a registered, available command; false when there is none to run. */
export function runCommand(id: string): boolean {
  const command = registry.get(id);
  if (!command || !isAvailable(command)) return false;
  command.action();
  return true;
}
