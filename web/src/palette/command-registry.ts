/**
 * The one list of user intents. The palette shows it and the global keys run its entries, so a
 * command and its key can never drift apart.
 */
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
  if (registry.has(command.id)) console.warn(`Command "${command.id}" registered twice — overwriting`);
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

/** The command bound to "G" then a letter, if one is registered. */
export function goToCommandFor(letter: string): PaletteCommand | undefined {
  const wanted = letter.toUpperCase();
  return getAvailableCommands().find(
    (command) => command.shortcut.length === 2 && command.shortcut[0] === 'G' && command.shortcut[1] === wanted,
  );
}
