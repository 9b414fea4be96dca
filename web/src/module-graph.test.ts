import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { describe, expect, it } from 'vitest';
import ranks from '../folder-ranks.json';

const root = path.dirname(new URL(import.meta.url).pathname);

function sourceFiles(folder: string): string[] {
  return readdirSync(folder).flatMap((name) => {
    const full = path.join(folder, name);
    if (statSync(full).isDirectory()) return sourceFiles(full);
    return /\.tsx?$/.test(name) && !/\.test\.tsx?$/.test(name) ? [full] : [];
  });
}

// Static imports and re-exports, type-only ones included; `import()` loads on demand and is left out.
const importPattern = /^\s*(?:import|export)\s(?:[^;]*?\sfrom\s+)?['"]([^'"]+)['"]/gm;

function resolve(from: string, specifier: string): string | null {
  if (!specifier.startsWith('.')) return null;
  const base = path.resolve(path.dirname(from), specifier);
  for (const candidate of [base, `${base}.ts`, `${base}.tsx`, path.join(base, 'index.ts'), path.join(base, 'index.tsx')]) {
    if (/\.tsx?$/.test(candidate) && existsSync(candidate) && statSync(candidate).isFile()) return candidate;
  }
  return null;
}

const specifiersOf = (file: string) => [...readFileSync(file, 'utf8').matchAll(importPattern)].map((match) => match[1] ?? '');

function importGraph(): Map<string, string[]> {
  const graph = new Map<string, string[]>();
  for (const file of sourceFiles(root)) {
    const targets = specifiersOf(file)
      .map((specifier) => resolve(file, specifier))
      .filter((target): target is string => target !== null);
    graph.set(file, targets);
  }
  return graph;
}

function findCycles(graph: Map<string, string[]>): string[][] {
  const cycles: string[][] = [];
  const state = new Map<string, 'open' | 'done'>();
  const trail: string[] = [];
  const visit = (file: string) => {
    state.set(file, 'open');
    trail.push(file);
    for (const next of graph.get(file) ?? []) {
      if (state.get(next) === 'open') cycles.push([...trail.slice(trail.indexOf(next)), next]);
      else if (!state.has(next)) visit(next);
    }
    trail.pop();
    state.set(file, 'done');
  };
  for (const file of graph.keys()) if (!state.has(file)) visit(file);
  return cycles;
}

const relative = (file: string) => path.relative(root, file);

// Bottom to top: a folder imports only from folders below it. Files directly in src/ sit on top.
const FOLDER_RANKS: readonly string[] = ranks;

function folderOf(file: string): string {
  const parts = relative(file).split(path.sep);
  return parts.length > 1 ? (parts[0] ?? '') : '';
}

function rankOf(folder: string): number {
  return folder === '' ? FOLDER_RANKS.length : FOLDER_RANKS.indexOf(folder);
}

function importsOf(graph: Map<string, string[]>, test: (file: string) => boolean): [string, string][] {
  return [...graph].filter(([file]) => test(file)).flatMap(([file, targets]) => targets.map((t): [string, string] => [file, t]));
}

const edgeText = ([from, to]: [string, string]) => `${relative(from)} -> ${relative(to)}`;

/** Every file reached from the given ones, each with the file that first imported it. */
function reachedFrom(graph: Map<string, string[]>, starts: string[]): Map<string, string> {
  const reached = new Map<string, string>();
  const queue = [...starts];
  for (let file = queue.shift(); file !== undefined; file = queue.shift()) {
    for (const next of graph.get(file) ?? []) {
      if (starts.includes(next) || reached.has(next)) continue;
      reached.set(next, file);
      queue.push(next);
    }
  }
  return reached;
}

// zustand's vanilla store is plain state; its main entry and the rest bind React.
const reactBound = (specifier: string) =>
  /^(react|react-dom)(\/|$)/.test(specifier) || (/^zustand(\/|$)/.test(specifier) && specifier !== 'zustand/vanilla');

describe('module imports', () => {
  const graph = importGraph();

  it('sees the modules and their imports', () => {
    expect(graph.get(path.join(root, 'shell/layout/AppLayout.tsx'))).toContain(path.join(root, 'shell/layout/panel-store.ts'));
  });

  it('run one way, with no circle', () => {
    expect(findCycles(graph).map((cycle) => cycle.map(relative).join(' -> '))).toEqual([]);
  });

  it('give every top-level folder a rank', () => {
    const folders = readdirSync(root).filter((name) => statSync(path.join(root, name)).isDirectory());
    expect(folders.filter((folder) => rankOf(folder) < 0)).toEqual([]);
  });

  it('never go up a rank', () => {
    const upward = importsOf(graph, () => true).filter(([from, to]) => rankOf(folderOf(to)) > rankOf(folderOf(from)));
    expect(upward.map(edgeText)).toEqual([]);
  });

  it('keep the domain and all it loads clear of React and its bindings', () => {
    const domainFiles = [...graph.keys()].filter((file) => relative(file).startsWith(`domain${path.sep}`));
    const loaded = [...domainFiles, ...reachedFrom(graph, domainFiles).keys()];
    const bound = loaded.flatMap((file) =>
      specifiersOf(file)
        .filter(reactBound)
        .map((specifier) => `${relative(file)} -> ${specifier}`),
    );
    expect(bound).toEqual([]);
  });

  it('let the domain reach no screen or piece of the UI frame through what it imports', () => {
    const domainFiles = [...graph.keys()].filter((file) => relative(file).startsWith(`domain${path.sep}`));
    const ui = (file: string) => file.endsWith('.tsx') || rankOf(folderOf(file)) > rankOf('domain');
    const reached = [...reachedFrom(graph, domainFiles)].filter(([file]) => ui(file));
    expect(reached.map(([file, via]) => `${relative(via)} -> ${relative(file)}`)).toEqual([]);
  });
});
