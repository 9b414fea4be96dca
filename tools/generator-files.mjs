// What the generators in tools/ share: their options, their output and how a refusal ends the run.

import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

// A refusal of the input: reported on one line, and the run ends with a non-zero status.
export class GeneratorError extends Error {}

export function fail(where, message) {
  throw new GeneratorError(`${where}: ${message}`);
}

// `--root DIR` (the repository by default) and one `--<name> DIR` for each output in `outputs`,
// given as { optionName: key }; every value becomes an absolute path.
export function parseOptions(argv, outputs) {
  const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
  const opts = { root };
  for (const key of Object.values(outputs)) opts[key] = null;
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    const key = a === "--root" ? "root" : outputs[a.replace(/^--/, "")];
    if (!a.startsWith("--") || key === undefined) fail("arguments", `unknown option ${a}`);
    if (i + 1 >= argv.length) fail("arguments", `${a} needs a value`);
    opts[key] = path.resolve(argv[++i]);
  }
  return opts;
}

// Writing only changed files keeps the native build from recompiling for nothing.
export function writeIfChanged(file, content) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  if (fs.existsSync(file) && fs.readFileSync(file, "utf8") === content) return;
  fs.writeFileSync(file, content);
}

// Runs `main` when `moduleUrl` is the script node was started with, not when a test imports it.
export function runAsScript(moduleUrl, label, main) {
  if (!process.argv[1] || path.resolve(process.argv[1]) !== fileURLToPath(moduleUrl)) return;
  try {
    main(process.argv.slice(2));
  } catch (e) {
    if (e instanceof GeneratorError) {
      console.error(`${label}: ${e.message}`);
      process.exit(1);
    }
    throw e;
  }
}
