#!/usr/bin/env node
// The task grid in Chromium at 1,000 and 5,000 rows against a plain HTML table of the same rows,
// measured in the same page, RUNS runs taking turns. Writes $KESTROW_BENCH_RESULTS/grid.json with every
// run (bench/summary.py judges them); never a test. The page is built into a temporary folder.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const webRoot = path.join(root, 'web');
const resultsDir = path.resolve(root, process.env.KESTROW_BENCH_RESULTS || 'build/bench-results');
const require = createRequire(path.join(webRoot, 'package.json'));
const { chromium } = require('playwright-core');
const { build, preview } = await import(pathToFileURL(require.resolve('vite')).href);

const SIZES = [1000, 5000];
const RUNS = 5;
const FIRST_RENDER_RATIO = 3;
const EDIT_LIMIT_MS = 50;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)] ?? NaN;
const round = (value) => Math.round(value * 10) / 10;
const count = (n) => n.toLocaleString('en-US');

async function measure() {
  // Its own folder, so a browser-flow run at the same time keeps its build.
  const outDir = mkdtempSync(path.join(os.tmpdir(), 'kestrow-grid-bench-'));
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
      runs.push(await page.evaluate(([n, edits, times]) => window.__kestrowTest.benchGrid(n, edits, times), [size, size === 1000, RUNS]));
      await page.close();
    }
    return runs;
  } finally {
    await browser.close();
    await server.close();
    rmSync(outDir, { recursive: true, force: true });
  }
}

const spread = (values, show = round) => {
  const sorted = [...values].sort((a, b) => a - b);
  return `${show(sorted[0])} / ${show(median(sorted))} / ${show(sorted[sorted.length - 1])}`;
};

function goalsOf(runs) {
  const goals = [];
  const measurements = [];
  for (const run of runs) {
    goals.push({
      goal: `grid first render, ${count(run.rows)} rows`,
      unit: 'ms',
      kind: 'ratio',
      limit: FIRST_RENDER_RATIO,
      baseline_name: 'the plain table',
      runs: run.gridFirstRenderMs.map((measured, i) => ({ measured, baseline: run.tableFirstRenderMs[i] })),
    });
    measurements.push({
      measurement: `grid time to interactive, ${count(run.rows)} rows`,
      unit: 'ms',
      runs: run.gridInteractiveMs.map((measured, i) => ({ measured, baseline: run.tableInteractiveMs[i] })),
    });
    if (run.cellEditMs.length > 0) {
      goals.push({
        goal: `cell edit repaint, ${count(run.rows)} rows`,
        unit: 'ms',
        kind: 'absolute',
        limit: EDIT_LIMIT_MS,
        runs: run.cellEditMs.map((measured) => ({ measured })),
      });
    }
  }
  return { goals, measurements };
}

const runs = await measure();
const result = goalsOf(runs);
mkdirSync(resultsDir, { recursive: true });
writeFileSync(path.join(resultsDir, 'grid.json'), `${JSON.stringify({ goals: result.goals, measurements: result.measurements }, null, 2)}\n`);
console.log(`${RUNS} runs each (min / median / max)`);
for (const run of runs) {
  console.log(`${count(run.rows)} rows`);
  console.log(`  plain table first render ${spread(run.tableFirstRenderMs)} ms, time to interactive ${spread(run.tableInteractiveMs)} ms`);
  console.log(`  grid first render        ${spread(run.gridFirstRenderMs)} ms, time to interactive ${spread(run.gridInteractiveMs)} ms`);
  console.log(`  ratio ${spread(run.gridFirstRenderMs.map((ms, i) => ms / run.tableFirstRenderMs[i]), (ratio) => ratio.toFixed(2))}x (goal at most ${FIRST_RENDER_RATIO}x)`);
  if (run.cellEditMs.length > 0) console.log(`  cell edit repaint ${spread(run.cellEditMs)} ms (goal under ${EDIT_LIMIT_MS} ms)`);
}
