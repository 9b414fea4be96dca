#!/usr/bin/env node
// The task grid in Chromium at 1,000 and 5,000 rows against a plain HTML table of the same rows,
// measured in the same page and run. Writes $KESTROW_BENCH_RESULTS/grid.json; never a test.
import { mkdirSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const webRoot = path.join(root, 'web');
const resultsDir = path.resolve(root, process.env.KESTROW_BENCH_RESULTS || 'build/bench-results');
const require = createRequire(path.join(webRoot, 'package.json'));
const { chromium } = require('playwright-core');
const { build, preview } = await import(pathToFileURL(require.resolve('vite')).href);

const SIZES = [1000, 5000];
const FIRST_RENDER_RATIO = 3;
const EDIT_LIMIT_MS = 50;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)] ?? NaN;
const round = (value) => Math.round(value * 10) / 10;
const count = (n) => n.toLocaleString('en-US');

async function measure() {
  // Its own folder, so a browser-flow run at the same time keeps its build.
  const outDir = path.join(root, 'build', 'bench-grid-page');
  await build({ root: webRoot, mode: 'e2e', logLevel: 'error', build: { outDir, emptyOutDir: true } });
  const server = await preview({ root: webRoot, mode: 'e2e', logLevel: 'error', build: { outDir }, preview: { host: '127.0.0.1', port: 0 } });
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update'],
  });
  try {
    const runs = [];
    for (const size of SIZES) {
      // A fresh page per size: each starts its own in-page database.
      const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
      await page.goto(server.resolvedUrls.local[0]);
      await page.getByRole('button', { name: 'Agree and continue' }).click({ timeout: 60_000 });
      await page.waitForFunction(() => window.__kestrowTest !== undefined, null, { timeout: 60_000 });
      runs.push(await page.evaluate(([n, edits]) => window.__kestrowTest.benchGrid(n, edits), [size, size === 1000]));
      await page.close();
    }
    return runs;
  } finally {
    await browser.close();
    await server.close();
  }
}

function goalsOf(runs) {
  const goals = [];
  const measurements = [];
  for (const run of runs) {
    goals.push({
      goal: `grid first render, ${count(run.rows)} rows`,
      measured: round(run.gridFirstRenderMs),
      baseline: round(run.tableFirstRenderMs),
      unit: 'ms',
      target: `at most ${FIRST_RENDER_RATIO}x the plain table`,
      holds: run.gridFirstRenderMs <= FIRST_RENDER_RATIO * run.tableFirstRenderMs,
    });
    measurements.push({
      measurement: `grid time to interactive, ${count(run.rows)} rows`,
      measured: round(run.gridInteractiveMs),
      baseline: round(run.tableInteractiveMs),
      unit: 'ms',
    });
    if (run.cellEditMs.length > 0) {
      const edit = median(run.cellEditMs);
      goals.push({
        goal: `cell edit repaint, ${count(run.rows)} rows`,
        measured: round(edit),
        baseline: null,
        unit: 'ms',
        target: `under ${EDIT_LIMIT_MS} ms`,
        holds: edit < EDIT_LIMIT_MS,
      });
    }
  }
  return { goals, measurements };
}

const runs = await measure();
const result = goalsOf(runs);
mkdirSync(resultsDir, { recursive: true });
writeFileSync(path.join(resultsDir, 'grid.json'), `${JSON.stringify({ goals: result.goals, measurements: result.measurements }, null, 2)}\n`);
for (const goal of result.goals) {
  const against = goal.baseline === null ? '' : ` (plain table ${goal.baseline} ms)`;
  console.log(`${goal.holds ? 'holds ' : 'MISSES'} ${goal.goal}: ${goal.measured} ${goal.unit}${against}, ${goal.target}`);
}
for (const m of result.measurements) console.log(`       ${m.measurement}: ${m.measured} ${m.unit} (plain table ${m.baseline} ms)`);
