/**
 * A transport for tests: a pipe to the headless command runner (the real dispatcher and data
 * layer without a window), so interface code runs on the host's own SQLite. Node only; never
 * part of the interface bundle.
 */
import { spawn, type ChildProcessWithoutNullStreams } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';
import type { Transport } from '../../bridge/transport';

export interface CommandRunner extends Transport {
  /** The XDG_DATA_HOME the runner was started with; the data folder is below it. */
  readonly dataHome: string;
  readonly dataFolder: string;
  /** What the runner wrote to standard error so far. */
  stderr(): string;
  /** Ends the runner's input, waits for it to exit and removes its folder (unless it was given one). */
  stop(): Promise<void>;
  /** Ends the runner at once, as a crash would, and leaves its folder as it is. */
  kill(): Promise<void>;
}

export interface CommandRunnerOptions {
  /** Command-line options for the runner. */
  args?: string[];
  /** Further environment variables. */
  env?: Record<string, string>;
  /** An XDG_DATA_HOME to use and keep, so a second runner can start on the same folder. */
  dataHome?: string;
}

/** The runner's path as `npm run test` receives it, or undefined outside `make test`. */
export function commandRunnerPath(): string | undefined {
  const value = process.env['KESTROW_COMMAND_RUNNER'];
  return value ? value : undefined;
}

interface Pending {
  resolve(value: unknown): void;
  reject(error: unknown): void;
}

export function startCommandRunner(
  executable: string = commandRunnerPath() ?? '',
  options: CommandRunnerOptions = {},
): CommandRunner {
  if (!executable) throw new Error('KESTROW_COMMAND_RUNNER is not set');
  const ownsDataHome = options.dataHome === undefined;
  const dataHome = options.dataHome ?? mkdtempSync(path.join(tmpdir(), 'kestrow-runner-'));
  const child: ChildProcessWithoutNullStreams = spawn(executable, options.args ?? [], {
    env: { ...process.env, ...options.env, XDG_DATA_HOME: dataHome },
    stdio: ['pipe', 'pipe', 'pipe'],
  });
  const pending = new Map<number, Pending>();
  let nextId = 1;
  let exited: string | null = null;
  let stderr = '';
  // A write that races the runner's exit fails through its promise, never as an unhandled event.
  child.stdin.on('error', () => {});
  child.stderr.on('data', (chunk: Buffer) => {
    stderr += chunk.toString();
  });

  const lines = createInterface({ input: child.stdout });
  lines.on('line', (line) => {
    let reply: { id?: unknown; ok?: unknown; error?: unknown };
    try {
      reply = JSON.parse(line) as typeof reply;
    } catch {
      return;
    }
    const waiter = typeof reply.id === 'number' ? pending.get(reply.id) : undefined;
    if (!waiter || typeof reply.id !== 'number') return;
    pending.delete(reply.id);
    if ('error' in reply) waiter.reject(reply.error);
    else waiter.resolve(reply.ok);
  });

  const done = new Promise<void>((resolve) => {
    const finish = (reason: string) => {
      exited ??= reason;
      for (const waiter of pending.values()) waiter.reject(exited);
      pending.clear();
      resolve();
    };
    child.on('close', (code, signal) => {
      finish(`command runner exited (${signal ?? code})${stderr ? `: ${stderr.trim()}` : ''}`);
    });
    // A runner that cannot start may never report 'close'.
    child.on('error', (error) => finish(`command runner could not start: ${error.message}`));
  });

  return {
    dataHome,
    dataFolder: path.join(dataHome, 'kestrow.morvane.beta'),
    invoke(command, args) {
      if (exited) return Promise.reject(exited);
      // A page's poll may still ask after the runner was told to stop.
      if (child.stdin.writableEnded) return Promise.reject('command runner is stopping');
      const id = nextId++;
      return new Promise((resolve, reject) => {
        pending.set(id, { resolve, reject });
        child.stdin.write(`${JSON.stringify({ id, command, args })}\n`);
      });
    },
    stderr: () => stderr,
    async stop() {
      if (!exited) child.stdin.end();
      await done;
      if (ownsDataHome) rmSync(dataHome, { recursive: true, force: true });
    },
    async kill() {
      if (!exited) child.kill('SIGKILL');
      await done;
    },
  };
}
