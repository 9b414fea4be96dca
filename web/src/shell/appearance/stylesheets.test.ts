/**
 * A rule whose last compound selects any element's ::before or ::after makes WebKit resolve both
 * pseudo elements' styles for every element it styles, which doubled the cost of drawing new rows.
 * Every stylesheet the interface loads is swept for such a rule.
 */
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';

const srcRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const nodeModules = path.resolve(srcRoot, '../node_modules');

function filesUnder(dir: string, wanted: RegExp): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) return filesUnder(full, wanted);
    return wanted.test(entry.name) ? [full] : [];
  });
}

/** Stylesheets the sources import from packages. */
function packageStylesheets(): string[] {
  const imported = new Set<string>();
  for (const file of filesUnder(srcRoot, /\.tsx?$/)) {
    for (const match of readFileSync(file, 'utf8').matchAll(/import\s+['"]([^'".][^'"]*\.css)['"]/g)) imported.add(match[1] ?? '');
  }
  return [...imported].map((name) => path.join(nodeModules, name));
}

/** Every selector of every style rule, at-rules' own preludes left out. */
function selectorsOf(css: string): string[] {
  const text = css.replace(/\/\*[\s\S]*?\*\//g, '').replace(/(["'])(?:\\.|(?!\1)[^\\])*\1/g, '""');
  const selectors: string[] = [];
  for (const match of text.matchAll(/([^{};]+)\{/g)) {
    const prelude = (match[1] ?? '').trim();
    if (prelude === '' || prelude.startsWith('@')) continue;
    selectors.push(...prelude.split(',').map((part) => part.trim()));
  }
  return selectors;
}

/** Whether the selector's last compound is a ::before or ::after limited by nothing but `*` and pseudo-classes. */
function selectsEveryPseudoElement(selector: string): boolean {
  const last = selector.split(/\s*[\s>+~]\s*/).at(-1) ?? '';
  const pseudo = /^(.*?)::?(before|after)$/i.exec(last);
  if (!pseudo) return false;
  const rest = (pseudo[1] ?? '').replace(/\*/g, '').replace(/:[\w-]+(\([^)]*\))?/g, '');
  return rest === '';
}

describe('stylesheets', () => {
  it('tells a rule on every pseudo element from one on a chosen element', () => {
    const cases: [string, boolean][] = [
      ['*::before', true],
      ['::after', true],
      ['*:before', true],
      [':root.reduce-motion *::after', true],
      ['*:not(.x)::before', true],
      ['.panel-divider::before', false],
      ['.toast-viewport:after', false],
      ['[data-slot] *::before', true],
      ['button::before', false],
      ['.row > [data-x]::after', false],
      ['*', false],
      ['.a:hover', false],
    ];
    for (const [selector, expected] of cases) expect([selector, selectsEveryPseudoElement(selector)]).toEqual([selector, expected]);
  });

  it('reads selectors past comments, strings and at-rules', () => {
    const css = `/* *::before { } */ @media (x) { .a::before { content: '*::after {'; } } *, .b { color: red }`;
    expect(selectorsOf(css)).toEqual(['.a::before', '*', '.b']);
  });

  it('has no rule on every element pseudo element in any stylesheet the interface loads', () => {
    const files = [...filesUnder(srcRoot, /\.css$/), ...packageStylesheets()];
    expect(files.length).toBeGreaterThan(1);
    const offending = files.flatMap((file) =>
      selectorsOf(readFileSync(file, 'utf8'))
        .filter(selectsEveryPseudoElement)
        .map((selector) => `${path.relative(srcRoot, file)}: ${selector}`),
    );
    expect(offending).toEqual([]);
  });
});
