import { statSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import reactHooks from 'eslint-plugin-react-hooks';
import tseslint from 'typescript-eslint';
import ranks from './folder-ranks.json' with { type: 'json' };

const srcRoot = path.join(path.dirname(fileURLToPath(import.meta.url)), 'src');

/** The top-level folder under src/ of a file or folder; '' for a file directly in src/, null outside. */
function folderOf(target) {
  const parts = path.relative(srcRoot, target).split(path.sep);
  if (parts[0] === '..' || parts[0] === '') return null;
  if (parts.length > 1) return parts[0];
  try {
    return statSync(target).isDirectory() ? parts[0] : '';
  } catch {
    return '';
  }
}

const rankOf = (folder) => (folder === '' ? ranks.length : ranks.indexOf(folder));

// zustand's vanilla store is plain state; its main entry and the rest bind React.
const reactBound = (specifier) =>
  /^(react|react-dom)(\/|$)/.test(specifier) || (/^zustand(\/|$)/.test(specifier) && specifier !== 'zustand/vanilla');

// A folder imports only from the folders below it in folder-ranks.json, and the domain with all
// below it stays clear of React (module-graph.test.ts checks the same on the whole graph). Every
// form of import counts: static, re-export, `import()` and the type position `import('…')`.
const layers = {
  meta: { type: 'problem', schema: [] },
  create(context) {
    const from = folderOf(context.filename);
    if (from === null) return {};
    const check = (node, specifier) => {
      if (typeof specifier !== 'string') return;
      if (specifier.startsWith('.')) {
        const to = folderOf(path.resolve(path.dirname(context.filename), specifier));
        if (to !== null && rankOf(to) > rankOf(from)) {
          context.report({ node, message: `${from} may import only folders ranked below it, not ${to}.` });
        }
      } else if (rankOf(from) <= rankOf('domain') && reactBound(specifier)) {
        context.report({ node, message: `${from} sits below the screens and may not load ${specifier}.` });
      }
    };
    const literal = (node) => (node?.type === 'Literal' ? node.value : undefined);
    return {
      ImportDeclaration: (node) => check(node, node.source.value),
      ExportNamedDeclaration: (node) => check(node, node.source?.value),
      ExportAllDeclaration: (node) => check(node, node.source.value),
      ImportExpression: (node) => check(node, literal(node.source)),
      // Older parsers hold the path in `argument`.
      TSImportType: (node) => check(node, literal(node.source) ?? literal(node.argument?.literal)),
    };
  },
};

// Correctness rules only: no stylistic rules, so code written on other branches is judged by
// what it does, not by how it is laid out.
export default tseslint.config(
  { ignores: ['dist/**', 'e2e-dist/**', 'node_modules/**', 'src/data/generated/**', 'test-results/**'] },
  {
    files: ['**/*.{ts,tsx}'],
    extends: [tseslint.configs.recommended],
    plugins: { 'react-hooks': reactHooks },
    rules: reactHooks.configs.recommended.rules,
  },
  {
    files: ['src/**/*.{ts,tsx}'],
    ignores: ['**/*.test.{ts,tsx}'],
    plugins: { kestrow: { rules: { layers } } },
    rules: { 'kestrow/layers': 'error' },
  },
);
