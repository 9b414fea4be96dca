import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { ESLint } from 'eslint';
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

// Static imports and re-exports, type-only ones included.
const staticImport = /^\s*(?:import|export)\s(?:[^;]*?\sfrom\s+)?['"]([^'"]+)['"]/gm;
// `import('…')`, as a call that loads on demand or in a type position.
const importCall = /\bimport\s*\(\s*['"]([^'"]+)['"]\s*\)/g;

function resolve(from: string, specifier: string): string | null {
  if (!specifier.startsWith('.')) return null;
  const base = path.resolve(path.dirname(from), specifier);
  // A `.js` path names the TypeScript file it is compiled from.
  const stem = base.replace(/\.jsx?$/, '');
  for (const candidate of [base, `${stem}.ts`, `${stem}.tsx`, path.join(base, 'index.ts'), path.join(base, 'index.tsx')]) {
    if (/\.tsx?$/.test(candidate) && existsSync(candidate) && statSync(candidate).isFile()) return candidate;
  }
  return null;
}

const specifiersIn = (source: string) => [...source.matchAll(staticImport), ...source.matchAll(importCall)].map((match) => match[1] ?? '');

interface Module {
  /** Everything it imports, as written. */
  specifiers: string[];
  /** The files of this tree among them. */
  targets: string[];
}

type Graph = Map<string, Module>;

function moduleOf(file: string, source: string): Module {
  const specifiers = specifiersIn(source);
  const targets = specifiers.map((specifier) => resolve(file, specifier)).filter((target): target is string => target !== null);
  return { specifiers, targets };
}

function importGraph(): Graph {
  return new Map(sourceFiles(root).map((file) => [file, moduleOf(file, readFileSync(file, 'utf8'))]));
}

function findCycles(graph: Graph): string[][] {
  const cycles: string[][] = [];
  const state = new Map<string, 'open' | 'done'>();
  const trail: string[] = [];
  const visit = (file: string) => {
    state.set(file, 'open');
    trail.push(file);
    for (const next of graph.get(file)?.targets ?? []) {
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

function importsOf(graph: Graph, test: (file: string) => boolean): [string, string][] {
  return [...graph].filter(([file]) => test(file)).flatMap(([file, { targets }]) => targets.map((t): [string, string] => [file, t]));
}

const edgeText = ([from, to]: [string, string]) => `${relative(from)} -> ${relative(to)}`;

/** Every file reached from the given ones, each with the file that first imported it. */
function reachedFrom(graph: Graph, starts: string[]): Map<string, string> {
  const reached = new Map<string, string>();
  const queue = [...starts];
  for (let file = queue.shift(); file !== undefined; file = queue.shift()) {
    for (const next of graph.get(file)?.targets ?? []) {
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

const upwardImports = (graph: Graph) =>
  importsOf(graph, () => true)
    .filter(([from, to]) => rankOf(folderOf(to)) > rankOf(folderOf(from)))
    .map(edgeText);

// Everything the domain may load: its own files and those of the folders ranked below it.
const domainFloor = (graph: Graph) => [...graph.keys()].filter((file) => rankOf(folderOf(file)) <= rankOf('domain'));

function reactBoundImports(graph: Graph): string[] {
  const starts = domainFloor(graph);
  return [...starts, ...reachedFrom(graph, starts).keys()].flatMap((file) =>
    (graph.get(file)?.specifiers ?? []).filter(reactBound).map((specifier) => `${relative(file)} -> ${specifier}`),
  );
}

function uiReachedFromDomain(graph: Graph): string[] {
  const domainFiles = [...graph.keys()].filter((file) => relative(file).startsWith(`domain${path.sep}`));
  const ui = (file: string) => file.endsWith('.tsx') || rankOf(folderOf(file)) > rankOf('domain');
  return [...reachedFrom(graph, domainFiles)].filter(([file]) => ui(file)).map(([file, via]) => `${relative(via)} -> ${relative(file)}`);
}

// Radix's overlays hand focus back a task after they close; the kit's wrappers hold that return to
// the focus rule, so nothing else loads them.
const FOCUS_RETURNING = /^@radix-ui\/react-(dialog|alert-dialog|popover)$/;
const OVERLAY_WRAPPERS = ['Dialog', 'AlertDialog', 'Sheet', 'Popover'].map((name) => path.join(root, 'shell', 'kit', `${name}.tsx`));

const unwrappedOverlays = (graph: Graph) =>
  [...graph]
    .filter(([file]) => !OVERLAY_WRAPPERS.includes(file))
    .flatMap(([file, { specifiers }]) => specifiers.filter((s) => FOCUS_RETURNING.test(s)).map((s) => `${relative(file)} -> ${s}`));

describe('module imports', () => {
  const graph = importGraph();

  it('sees the modules and their imports, loaded on demand and in type positions too', () => {
    const targets = (file: string) => graph.get(path.join(root, file))?.targets;
    expect(targets('shell/layout/AppLayout.tsx')).toContain(path.join(root, 'shell/layout/panel-store.ts'));
    expect(targets('data/database.ts')).toContain(path.join(root, 'data/browser-db/web-database.ts'));
    expect(targets('notes/note-fields-code.ts')).toContain(path.join(root, 'notes/NoteFields.tsx'));
  });

  it('run one way, with no circle', () => {
    expect(findCycles(graph).map((cycle) => cycle.map(relative).join(' -> '))).toEqual([]);
  });

  it('give every top-level folder a rank', () => {
    const folders = readdirSync(root).filter((name) => statSync(path.join(root, name)).isDirectory());
    expect(folders.filter((folder) => rankOf(folder) < 0)).toEqual([]);
  });

  it('never go up a rank', () => {
    expect(upwardImports(graph)).toEqual([]);
  });

  it('keep the domain and all it may load clear of React and its bindings', () => {
    expect(reactBoundImports(graph)).toEqual([]);
  });

  it('let the domain reach no screen or piece of the UI frame through what it imports', () => {
    expect(uiReachedFromDomain(graph)).toEqual([]);
  });

  it('load the overlays that hand focus back only through the kit', () => {
    expect(OVERLAY_WRAPPERS.every((file) => graph.get(file)?.specifiers.some((s) => FOCUS_RETURNING.test(s)))).toBe(true);
    expect(unwrappedOverlays(graph)).toEqual([]);
    const planted = path.join(root, 'workspace', 'planted.tsx');
    const withPlant: Graph = new Map([...graph, [planted, moduleOf(planted, "import * as Popover from '@radix-ui/react-popover';")]]);
    expect(unwrappedOverlays(withPlant)).toEqual(['workspace/planted.tsx -> @radix-ui/react-popover']);
  });
});

describe('a planted import', () => {
  const graph = importGraph();
  const linter = new ESLint({ cwd: path.dirname(root) });

  it.each([
    ['a screen', 'domain', "import { SettingsScreen } from '../settings/SettingsScreen';", 'domain/planted.ts -> settings/SettingsScreen.tsx'],
    ['a screen with a .js path', 'domain', "export { SettingsScreen } from '../settings/SettingsScreen.js';", 'domain/planted.ts -> settings/SettingsScreen.tsx'],
    ['a screen loaded on demand', 'domain', "export const load = () => import('../workspace/daily/DailyView');", 'domain/planted.ts -> workspace/daily/DailyView.tsx'],
    ['a type in the type position', 'domain', "export type Props = import('../settings/SettingsScreen').SettingsScreenProps;", 'domain/planted.ts -> settings/SettingsScreen.tsx'],
    ["zustand's React binding", 'domain', "import { create } from 'zustand';\nexport const make = create;", 'domain/planted.ts -> zustand'],
    ["zustand's React binding in a service", 'services', "import { create } from 'zustand';\nexport const make = create;", 'services/planted.ts -> zustand'],
    ['React in a service', 'services', "export const load = () => import('react');", 'services/planted.ts -> react'],
  ])('of %s into %s fails the graph and the lint', async (_name, folder, source, edge) => {
    const file = path.join(root, folder, 'planted.ts');
    const planted: Graph = new Map([...graph, [file, moduleOf(file, source)]]);
    expect([...upwardImports(planted), ...reactBoundImports(planted)]).toContain(edge);
    const [result] = await linter.lintText(source, { filePath: file });
    expect(result?.messages.filter((message) => message.ruleId === 'kestrow/layers')).toHaveLength(1);
  });
});
