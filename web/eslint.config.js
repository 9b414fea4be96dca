import reactHooks from 'eslint-plugin-react-hooks';
import tseslint from 'typescript-eslint';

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
);
