/**
 * The browser-only mode in Chromium: page script runs named operations through the data layer
 * on the in-page SQLite build. Served by Vite's dev server, as `make web` does: no desktop bridge.
 */
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { expect, test } from '@playwright/test';
import { createServer, type ViteDevServer } from 'vite';
import type { SelectOperationName } from '../src/data';

const webRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
let server: ViteDevServer;
let pageUrl: string;

test.beforeAll(async () => {
  server = await createServer({
    root: webRoot,
    logLevel: 'warn',
    server: { host: '127.0.0.1', port: 0, strictPort: false, hmr: false },
  });
  await server.listen();
  const address = server.httpServer?.address();
  if (!address || typeof address === 'string') throw new Error('no dev server address');
  pageUrl = `http://127.0.0.1:${address.port}/src/data/testing/browser-db.html`;
});

test.afterAll(async () => {
  await server?.close();
});

test('a named operation runs from page script to the in-page SQLite and back', async ({ page }) => {
  test.setTimeout(60_000);
  await page.goto(pageUrl);
  await page.waitForFunction(() => window.__kestrowData !== undefined, undefined, { timeout: 30_000 });
  const result = await page.evaluate(async () => {
    const data = window.__kestrowData!;
    const caught = async (run: () => Promise<unknown>) => {
      try {
        await run();
        return null;
      } catch (error) {
        return String(error);
      }
    };
    await data.initDatabase();
    const now = await data.query('dal.select_misc');
    await data.systemMutate('migrations._migrations_table.0');
    await data.systemMutate('migrations.record_applied', ['e2e_marker']);
    const names = await data.query('migrations._migrations_table.1');
    const hostOnly = await caught(() => data.query('sync.select_data_version'));
    const badKind = await caught(() => data.query('migrations.record_applied' as SelectOperationName, ['x']));
    await data.close();
    const afterClose = await caught(() => data.query('dal.select_misc'));
    return { now, names, hostOnly, badKind, afterClose, bridge: '__KESTROW_IPC__' in window };
  });
  expect(result.bridge).toBe(false);
  expect(result.now).toEqual([{ now: expect.stringMatching(/^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$/) }]);
  expect(result.names).toEqual([{ name: 'e2e_marker' }]);
  expect(result.hostOnly).toBe('unknown operation: "sync.select_data_version"');
  expect(result.badKind).toBe('operation "migrations.record_applied" is registered as execute, not invocable as select');
  expect(result.afterClose).toBe('Error: Database not initialized. Call initDatabase() first.');
});

test('the schema builds in the page and a seed operation runs on it', async ({ page }) => {
  test.setTimeout(60_000);
  await page.goto(pageUrl);
  await page.waitForFunction(() => window.__kestrowData !== undefined, undefined, { timeout: 30_000 });
  const result = await page.evaluate(async () => {
    const data = window.__kestrowData!;
    await data.initDatabase();
    const applied = await data.migrate();
    const again = await data.migrate();
    // Migrations 52 and 53 switch enforcement on; the page's one connection keeps it.
    const foreignKeys = await data.query('status_undo_fixtures.pragma_foreign_keys');
    const seeded = await data.execute('qa_seed.update_saved_views_sidebar_planning', [1, 'no-such-view']);
    await data.close();
    return { applied, again, foreignKeys, seeded };
  });
  expect(result.applied).toBe(70);
  expect(result.again).toBe(0);
  expect(result.foreignKeys).toEqual([{ foreign_keys: 1 }]);
  expect(result.seeded).toBe(0);
});
