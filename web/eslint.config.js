import reactHooks from 'eslint-plugin-react-hooks';
import tseslint from 'typescript-eslint';
import ranks from './folder-ranks.json' with { type: 'json' };

const DEPTHS = [1, 2, 3];

// A folder imports only from the folders below it in folder-ranks.json (module-graph.test.ts
// checks the same on the whole graph). Patterns are written per depth so that a subfolder that
// shares a top-level folder's name is not taken for it.
function rankRules(folder, rank) {
  return DEPTHS.map((depth) => {
    const up = '../'.repeat(depth);
    const group = ranks.slice(rank + 1).flatMap((above) => [`${up}${above}`, `${up}${above}/**`]);
    return {
      files: [`src/${folder}/${'*/'.repeat(depth - 1)}*.{ts,tsx}`],
      ignores: ['**/*.test.{ts,tsx}'],
      rules: {
        'no-restricted-imports': ['error', { patterns: [{ group, message: `${folder} may import only folders ranked below it.` }] }],
      },
    };
  });
}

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
  // The top folder has nothing above it.
  ...ranks.slice(0, -1).flatMap(rankRules),
);
