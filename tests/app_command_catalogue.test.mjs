// The command catalogue's generator refuses a broken entry, so it fails the build instead of
// producing a table or a typed map that disagrees with itself.
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, test } from "node:test";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const { buildCatalogue } = await import(path.join(here, "..", "tools", "generate-commands.mjs"));

const roots = [];
after(() => roots.forEach((root) => fs.rmSync(root, { recursive: true, force: true })));

const base = () => ({
  argumentKinds: { text: { cpp: "Text", type: "text" }, filters: { cpp: "ExportDialogFilterList", type: "Filter[]" } },
  records: { Filter: { fields: { name: "text" } }, Outcome: { tag: "kind", variants: { done: { "token?": "text" }, none: {} } } },
  commands: [
    { name: "first_one", mode: "sync", args: { dbName: "text" }, result: "Outcome" },
    { name: "second", mode: "task", args: { filters: "filters" }, result: "text?" },
  ],
});
const grants = { allowed: { first_one: [], "plugin:fs|read_file": [] } };

function catalogueRoot(catalogue, capabilities = grants) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), "kestrow-commands-"));
  roots.push(root);
  fs.mkdirSync(path.join(root, "config"));
  fs.writeFileSync(path.join(root, "config/commands.json"), JSON.stringify(catalogue));
  fs.writeFileSync(path.join(root, "config/capabilities.json"), JSON.stringify(capabilities));
  return root;
}

test("a well-formed catalogue keeps its order and takes the service keys the capability set grants", () => {
  const { commands, services, argRecords } = buildCatalogue(catalogueRoot(base()));
  assert.deepEqual(
    commands.map((c) => [c.name, c.mode, c.args.map((a) => a.key)]),
    [
      ["first_one", "sync", ["dbName"]],
      ["second", "task", ["filters"]],
    ],
  );
  assert.deepEqual(services, ["plugin:fs|read_file"]);
  assert.deepEqual([...argRecords], ["Filter"]);
});

const edit = (change) => {
  const c = base();
  change(c);
  return c;
};

const broken = [
  ["a name used twice", edit((c) => c.commands.push({ ...c.commands[0] })), /used twice/],
  ["an unknown run mode", edit((c) => (c.commands[0].mode = "async")), /mode must be one of/],
  ["an argument of no known kind", edit((c) => (c.commands[0].args = { dbName: "txt" })), /unknown kind "txt"/],
  ["an argument key that is not camelCase", edit((c) => (c.commands[0].args = { db_name: "text" })), /camelCase/],
  ["a reply of no known type", edit((c) => (c.commands[1].result = "Outcomes")), /unknown type "Outcomes"/],
  ["a record used by arguments and replies", edit((c) => (c.commands[1].result = "Filter[]")), /both arguments and replies/],
  ["a variant that repeats its tag", edit((c) => (c.records.Outcome.variants.none = { kind: "text" })), /repeats the tag/],
  ["a kind without the host's name", edit((c) => (c.argumentKinds.text.cpp = "text")), /ArgKind name/],
];

for (const [name, catalogue, message] of broken) {
  test(`refuses ${name}`, () => {
    assert.throws(() => buildCatalogue(catalogueRoot(catalogue)), message);
  });
}

test("refuses a capability set without shell services or with a malformed key", () => {
  assert.throws(() => buildCatalogue(catalogueRoot(base(), { allowed: { first_one: [] } })), /grants no shell service/);
  assert.throws(() => buildCatalogue(catalogueRoot(base(), { allowed: { "plugin:fs|read file": [] } })), /bad service key/);
});
