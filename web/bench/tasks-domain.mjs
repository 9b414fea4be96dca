// Loads the TypeScript domain side of the task benchmark through Vite's module runner and runs it:
//   node tasks-domain.mjs '<options as JSON>'
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { loadConfigFromFile, runnerImport } from 'vite';

const here = path.dirname(fileURLToPath(import.meta.url));
const options = JSON.parse(process.argv[2] ?? '{}');
// The build settings the interface is compiled with come from the project's config; the runner
// below does not apply its definitions, so they are set as the global the code reads.
const loaded = await loadConfigFromFile({ command: 'serve', mode: 'production' }, path.resolve(here, '..', 'vite.config.ts'));
globalThis.__KESTROW_BUILD_SETTINGS__ = JSON.parse(loaded?.config.define?.__KESTROW_BUILD_SETTINGS__ ?? '{}');
const { module } = await runnerImport(path.join(here, 'tasks-domain.ts'), {
  configFile: false,
  root: path.resolve(here, '..'),
  logLevel: 'error',
});
const result = await module.run(options);
process.stdout.write(`${JSON.stringify(result)}\n`);
process.exit(0);
