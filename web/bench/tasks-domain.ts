/**
 * The domain side of the task benchmark: task creation, a prefix search and a full rebuild of the
 * search index through the domain modules, on the host's own SQLite behind the headless command
 * runner, and a round of bare calls on the same pipe. Prints one JSON line of timings in milliseconds.
 */
import { copyFileSync, mkdirSync } from 'node:fs';
import path from 'node:path';
import { performance } from 'node:perf_hooks';
import { desktopDatabase } from '../src/data/database';
import { initDatabase } from '../src/data';
import { startCommandRunner } from '../src/data/testing/command-runner';
import { rebuildSearchIndex, searchFTS } from '../src/domain/search';
import { createTask } from '../src/domain/task-creation';
import { installTransport, invoke } from '../src/bridge/invoke';

export interface DomainBenchOptions {
  runner: string;
  template: string;
  creates: number;
  project: string;
  query: string;
  searchRounds: number;
  rebuildRounds: number;
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)] ?? 0;
}

async function timed(action: () => Promise<unknown>): Promise<number> {
  const start = performance.now();
  await action();
  return performance.now() - start;
}

export async function run(options: DomainBenchOptions): Promise<Record<string, number>> {
  const runner = startCommandRunner(options.runner);
  const restore = installTransport(runner);
  try {
    mkdirSync(runner.dataFolder, { recursive: true });
    copyFileSync(options.template, path.join(runner.dataFolder, 'bench.db'));
    await invoke('load_database', { connectionTarget: 'sqlite:bench.db' });
    await initDatabase(desktopDatabase('sqlite:bench.db'));

    // A search sends its three statements together in one round; the same round of bare calls on this
    // pipe, interleaved with the searches, is what the transport itself costs.
    const bareRound = () => Promise.all([0, 1, 2].map(() => invoke('get_compiled_channel')));
    const searches: number[] = [];
    const bareRounds: number[] = [];
    for (let i = 0; i < options.searchRounds; i += 1) {
      searches.push(await timed(() => searchFTS(options.query)));
      bareRounds.push(await timed(bareRound));
    }

    const createMs = await timed(async () => {
      for (let i = 0; i < options.creates; i += 1) await createTask({ title: `Bench task ${i}`, project_id: options.project });
    });

    const rebuilds: number[] = [];
    for (let i = 0; i < options.rebuildRounds; i += 1) rebuilds.push(await timed(() => rebuildSearchIndex()));
    return { createMs, searchMs: median(searches), bareRoundMs: median(bareRounds), rebuildMs: median(rebuilds) };
  } finally {
    restore();
    await runner.stop();
  }
}
