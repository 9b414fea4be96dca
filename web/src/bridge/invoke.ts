import { desktopIpc, desktopTransport } from './desktop-bridge';
import type { Transport } from './transport';
import type { CommandArgs, CommandResult, HostCommand, ServiceKey } from './generated/commands';

export type { Transport } from './transport';
export type { CommandArgs, CommandResult, HostCommand, ServiceKey } from './generated/commands';

/** The shell's own services the capability set grants, "plugin:<service>|<call>"; the test runner adds its own. */
export type ShellCommand = ServiceKey | `runner:${string}`;

export type Command = HostCommand | ShellCommand;

/** A command without arguments may leave the object out. */
type ArgsOf<C extends HostCommand> = Record<string, never> extends CommandArgs[C] ? [args?: CommandArgs[C]] : [args: CommandArgs[C]];

let installed: Transport | null = null;

// Outside the desktop program no host command exists, until the data layer puts its in-page
// database here for the four database commands.
const noHost: Transport = {
  invoke: (command) => Promise.reject(`${command} is not available in the browser-only mode`),
};
let browserOnly: Transport = noHost;

/** The data layer hands in the transport of its in-page database. */
export function installBrowserOnlyTransport(transport: Transport): void {
  browserOnly = transport;
}

/**
 * Tests and benchmarks put their own transport in place; passing null goes back to the
 * normal choice. Returns a function that restores the previous one.
 */
export function installTransport(transport: Transport | null): () => void {
  const previous = installed;
  installed = transport;
  return () => {
    installed = previous;
  };
}

/** True inside the desktop program, where the native bridge is on the page. */
export function isDesktopShell(): boolean {
  return desktopIpc() !== undefined;
}

/** The single place that decides where a command goes. */
export function currentTransport(): Transport {
  if (installed) return installed;
  const ipc = desktopIpc();
  if (ipc) return desktopTransport(ipc);
  return browserOnly;
}

/**
 * The interface's only way out. Resolves with the host's reply; rejects with the host's error
 * value unchanged (a text or an object with a `kind`), so callers that read `kind` still can.
 * Use `normalizeHostError` before reading a message from it.
 */
export function invoke<C extends HostCommand>(command: C, ...args: ArgsOf<C>): Promise<CommandResult[C]>;
/** A shell service's arguments and reply are the shell's own; the caller names the reply's type. */
export function invoke<T = unknown>(command: ShellCommand, args?: Readonly<Record<string, unknown>>): Promise<T>;
export function invoke(command: Command, args: Readonly<Record<string, unknown>> = {}): Promise<unknown> {
  try {
    return currentTransport().invoke(command, args);
  } catch (error) {
    return Promise.reject(error);
  }
}

/** Subscribes to a host event; where the transport has no events this never fires. */
export async function listen(event: string, handler: (payload: unknown) => void): Promise<() => void> {
  const transport = currentTransport();
  if (!transport.listen) return () => {};
  return transport.listen(event, handler);
}
