// platform/ is the lowest module: it links no module of ours, so none of its files may include one.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";

const src = path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "src");
const modules = new Set(fs.readdirSync(src, { withFileTypes: true }).filter((e) => e.isDirectory()).map((e) => e.name));

test("platform/ includes only its own headers among the modules'", () => {
  const upward = [];
  for (const name of fs.readdirSync(path.join(src, "platform"))) {
    const text = fs.readFileSync(path.join(src, "platform", name), "utf8");
    for (const [, folder] of text.matchAll(/^\s*#\s*include\s*"([^"/]+)\//gm)) {
      if (folder !== "platform" && modules.has(folder)) upward.push(`${name} includes ${folder}/`);
    }
  }
  assert.deepEqual(upward, []);
});
