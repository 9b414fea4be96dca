/**
 * The interface in Chromium with the desktop program's commands: the page's bridge object is
 * defined before the page loads and hands every command to a headless command runner (the real
 * dispatcher, data layer, diagnostics files and senders) over a page binding. Reports and
 * analytics go to a capture server on 127.0.0.1 that each test steers.
 */
import { test as base, expect, type Locator, type Page } from '@playwright/test';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { createServer, type IncomingMessage, type Server, type ServerResponse } from 'node:http';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startCommandRunner, type CommandRunner } from '../src/data/testing/command-runner';

const webRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
export const buildDir = path.resolve(process.env['KESTROW_BUILD_DIR'] ?? path.join(webRoot, '../build'));
export const artifactsDir = path.join(buildDir, 'test-artifacts');
const runnerPath = process.env['KESTROW_COMMAND_RUNNER'] ?? path.join(buildDir, 'command-runner');

export type CaptureAnswer = number | 'hang';

export interface CapturedRequest {
  event: string;
  properties: Record<string, unknown>;
}

/** The analytics service's capture path, answering as the test says. */
export interface CaptureServer {
  readonly endpoint: string;
  answer: CaptureAnswer;
  readonly received: CapturedRequest[];
  /** Answers the requests held by "hang" with the given status. */
  release(status?: number): void;
  close(): Promise<void>;
}

async function startCaptureServer(): Promise<CaptureServer> {
  const held: ServerResponse[] = [];
  const received: CapturedRequest[] = [];
  const state = { answer: 200 as CaptureAnswer };
  const server: Server = createServer((request: IncomingMessage, response: ServerResponse) => {
    let body = '';
    request.on('data', (chunk: Buffer) => (body += chunk.toString()));
    request.on('end', () => {
      if (request.method !== 'POST' || request.url !== '/i/v0/e/') {
        response.writeHead(404).end();
        return;
      }
      const parsed = JSON.parse(body) as { event: string; properties: Record<string, unknown> };
      received.push({ event: parsed.event, properties: parsed.properties });
      if (state.answer === 'hang') held.push(response);
      else response.writeHead(state.answer).end();
    });
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const address = server.address();
  const port = typeof address === 'object' && address ? address.port : 0;
  return {
    endpoint: `http://127.0.0.1:${port}/i/v0/e/`,
    get answer() {
      return state.answer;
    },
    set answer(next: CaptureAnswer) {
      state.answer = next;
    },
    received,
    release(status = 200) {
      for (const response of held.splice(0)) response.writeHead(status).end();
    },
    close: () =>
      new Promise<void>((resolve) => {
        for (const response of held.splice(0)) response.destroy();
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}

export interface RunnerSettings {
  /** Answers for the save dialog, in turn ("-" cancels). */
  saveAnswers?: string[];
  /** Answers for the confirmation dialog, in turn: "accept", "decline" or "fail". */
  confirmAnswers?: string[];
  /** Answers for the file-open dialog, in turn ("-" cancels). */
  openAnswers?: string[];
  /** The updater's answer to a check (an update record, or null) and to the install ("ok" or an error text). */
  updaterCheck?: unknown;
  updaterInstall?: string;
  /** The error text the updater's check fails with. */
  updaterCheckError?: string;
  /** Environment for the runner (the AI app's settings folders). */
  env?: Record<string, string>;
}

export interface DesktopApp {
  page: Page;
  capture: CaptureServer;
  /** The runner's XDG_DATA_HOME and the application data folder below it. */
  dataHome: string;
  dataFolder: string;
  runner(): CommandRunner;
  /** Starts the runner anew on the same data folder; the old one is killed first when asked. */
  restartRunner(how: 'kill' | 'stop', settings?: RunnerSettings): Promise<void>;
  /** Loads the interface and waits until the harness has started the diagnostics. */
  open(): Promise<void>;
}

interface DesktopOptions {
  runnerSettings: RunnerSettings;
}

export const test = base.extend<DesktopOptions & { desktop: DesktopApp }>({
  runnerSettings: [{}, { option: true }],
  desktop: async ({ page, runnerSettings }, use) => {
    const baseUrl = process.env['KESTROW_E2E_URL'];
    if (!baseUrl) throw new Error('KESTROW_E2E_URL is not set; the global setup did not run');
    // The page's errors go to the test's output, where a failure can be read against them.
    page.on('console', (message) => {
      if (message.type() === 'error') console.log(`[page error] ${message.text()}`);
    });
    page.on('pageerror', (error) => console.log(`[page error] ${error.message}`));
    const capture = await startCaptureServer();
    const dataHome = mkdtempSync(path.join(tmpdir(), 'kestrow-e2e-'));
    const start = (settings: RunnerSettings) =>
      startCommandRunner(runnerPath, {
        dataHome,
        env: settings.env ?? {},
        args: [
          '--capture-endpoint',
          capture.endpoint,
          ...(settings.saveAnswers ?? []).flatMap((answer) => ['--save-answer', answer]),
          ...(settings.confirmAnswers ?? []).flatMap((answer) => ['--confirm-answer', answer]),
          ...(settings.openAnswers ?? []).flatMap((answer) => ['--open-answer', answer]),
          ...(settings.updaterCheck !== undefined ? ['--updater-check', JSON.stringify(settings.updaterCheck)] : []),
          ...(settings.updaterInstall !== undefined ? ['--updater-install', settings.updaterInstall] : []),
          ...(settings.updaterCheckError !== undefined ? ['--updater-check-error', settings.updaterCheckError] : []),
        ],
      });
    let runner = start(runnerSettings);
    await page.exposeFunction('__kestrowRunnerInvoke', async (command: string, args: Record<string, unknown>) => {
      try {
        return { ok: (await runner.invoke(command, args ?? {})) ?? null };
      } catch (error) {
        return { error: error ?? null };
      }
    });
    await page.addInitScript(() => {
      type Reply = { ok: unknown } | { error: unknown };
      const call = (window as unknown as { __kestrowRunnerInvoke(c: string, a: object): Promise<Reply> })
        .__kestrowRunnerInvoke;
      window.__KESTROW_IPC__ = {
        invoke: (command, args) =>
          call(command, args ?? {}).then((reply) => ('error' in reply ? Promise.reject(reply.error) : reply.ok)),
        listen: () => Promise.resolve(() => {}),
      };
    });
    const app: DesktopApp = {
      page,
      capture,
      dataHome,
      dataFolder: path.join(dataHome, 'kestrow.morvane.beta'),
      runner: () => runner,
      async restartRunner(how, settings = runnerSettings) {
        if (how === 'kill') await runner.kill();
        else await runner.stop();
        runner = start(settings);
      },
      async open() {
        await page.goto(baseUrl);
        // The first start runs every migration through the host and then asks for the beta's
        // consent, before the layout is drawn.
        await page.getByRole('button', { name: 'Agree and continue' }).click({ timeout: 60000 });
        await expect(page.getByRole('main', { name: 'Primary view' })).toBeVisible({ timeout: 30000 });
        await page.waitForFunction(() => window.__kestrowDesktopTest !== undefined);
      },
    };
    // Playwright's fixture callback, not a React hook.
    // eslint-disable-next-line react-hooks/rules-of-hooks
    await use(app);
    await runner.stop();
    await capture.close();
    rmSync(dataHome, { recursive: true, force: true });
  },
});

export { expect };

/** Saves a screenshot of the page under build/test-artifacts. */
export async function screenshot(page: Page, name: string): Promise<string> {
  mkdirSync(artifactsDir, { recursive: true });
  const file = path.join(artifactsDir, `${name}.png`);
  // Animations are run to their end, so a toast that has just appeared is drawn in full.
  await page.screenshot({ path: file, animations: 'disabled' });
  return file;
}

/** Moves the focus with the Tab key alone until it reaches the target. */
export async function tabTo(page: Page, target: Locator, limit = 60): Promise<void> {
  for (let i = 0; i < limit; i += 1) {
    if (await target.evaluate((element) => element === document.activeElement)) return;
    await page.keyboard.press('Tab');
  }
  await expect(target).toBeFocused();
}

/** The toast showing a text (the announcer repeats it off screen). */
export function toast(page: Page, text: string): Locator {
  return page.locator('.toast-message', { hasText: text });
}
