// Loads the TypeScript domain side of the task benchmark through Vite's module runner and runs it:
//   node tasks-domain.mjs '<options as JSON>'
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { runnerImport } from 'vite';

const here = path.dirname(fileURLToPath(import.meta.url));
const options = JSON.parse(process.argv[2] ?? '{}');
const { module } = await runnerImport(path.join(here, 'tasks-domain.ts'), {
  configFile: false,
  root: path.resolve(here, '..'),
  logLevel: 'error',
});
const result = await module.run(options);
process.stdout.write(`${JSON.stringify(result)}\n`);
process.exit(0);
