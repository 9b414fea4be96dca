// The registry generator refuses broken operations, so a bad entry fails the build.
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, test } from "node:test";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const { buildRegistry } = await import(path.join(here, "..", "tools", "generate-registry.mjs"));

const roots = [];
after(() => roots.forEach((root) => fs.rmSync(root, { recursive: true, force: true })));

function tree(files) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), "kestrow-registry-"));
  roots.push(root);
  for (const [name, text] of Object.entries({ "operations/families.txt": "fam\nmigrations\n", ...files })) {
    fs.mkdirSync(path.dirname(path.join(root, name)), { recursive: true });
    fs.writeFileSync(path.join(root, name), text);
  }
  return root;
}

const op = (name, kind, sql, ...header) => [`-- op: ${name} ${kind}`, ...header, sql].join("\n") + "\n";
const slot = (name, kind, allowed) => `-- slot: ${JSON.stringify({ name, kind, allowed })}`;
const repeat = (slotName, fixedParamCount, occurrences) =>
  `-- repeat: ${JSON.stringify({ slot: slotName, fixedParamCount, occurrences })}`;

test("a well-formed registry builds, with migration statements where the include line stands", () => {
  const root = tree({
    "operations/fam.sql":
      op("fam.a", "select", "SELECT * FROM t WHERE id IN ({ids}) AND x = ?", repeat("ids", 1, 1)) +
      op("fam.b", "execute", "UPDATE t SET {set_clause} WHERE id = ?", slot("set_clause", "columnSetClause", ["a", "b"])) +
      op("fam.c", "select", "PRAGMA data_version", "-- host-only"),
    "operations/migrations.sql": op("migrations.first", "execute", "SELECT 1") + "-- statements: migrations/order.txt\n" + op("migrations.last", "execute", "SELECT 2"),
    "operations/migrations/order.txt": "001_one\n002_two\n003_missing\n",
    "operations/migrations/001_one.sql": "-- a comment\nCREATE TABLE t (id TEXT,\n   a  TEXT); -- trailing\n\nCREATE INDEX i ON t(a);\n",
    "operations/migrations/002_two.sql": "INSERT INTO t VALUES ('x', 'a-b')",
  });
  const { table, migrations, warnings } = buildRegistry(root);
  assert.deepEqual(
    table.map((o) => o.name),
    ["fam.a", "fam.b", "fam.c", "migrations.first", "migrations.001_one.0", "migrations.001_one.1", "migrations.002_two.0", "migrations.last"],
  );
  assert.equal(table[4].sql, "CREATE TABLE t (id TEXT, a TEXT)");
  assert.equal(table[2].hostOnly, true);
  assert.deepEqual(migrations.map((m) => m.name), ["001_one", "002_two"]);
  assert.equal(migrations[0].sql, "-- a comment\nCREATE TABLE t (id TEXT,\n   a  TEXT); -- trailing\n\nCREATE INDEX i ON t(a);\n");
  assert.match(warnings.join("\n"), /003_missing/);
});

const broken = [
  ["a name used twice", { "operations/fam.sql": op("fam.a", "select", "SELECT 1") + op("fam.a", "select", "SELECT 2") }, /used twice/],
  ["a brace that is no slot", { "operations/fam.sql": op("fam.a", "select", "SELECT {col} FROM t") }, /neither a slot/],
  ["a slot missing from the SQL", { "operations/fam.sql": op("fam.a", "select", "SELECT 1", slot("col", "single", ["a"])) }, /does not appear/],
  ["a placeholder standing too often", { "operations/fam.sql": op("fam.a", "select", "SELECT ({ids}) ({ids})", repeat("ids", 0, 1)) }, /appears 2 time/],
  ["fixed marks that disagree", { "operations/fam.sql": op("fam.a", "select", "SELECT ? WHERE x IN ({ids})", repeat("ids", 2, 1)) }, /fixedParamCount says 2/],
  ["a semicolon", { "operations/fam.sql": op("fam.a", "execute", "DELETE FROM t; DROP TABLE t") }, /must not contain ";"/],
  ["an unknown kind", { "operations/fam.sql": op("fam.a", "query", "SELECT 1") }, /kind must be/],
  ["an operation of another family", { "operations/fam.sql": op("other.a", "select", "SELECT 1") }, /not in family fam/],
  ["a family file that is not listed", { "operations/stray.sql": op("stray.a", "select", "SELECT 1") }, /not listed in families.txt/],
  ["a list slot allowing SQL", { "operations/fam.sql": op("fam.a", "execute", "UPDATE t SET {s}", slot("s", "columnSetClause", ["a = 1"])) }, /non-column/],
  [
    "a semicolon inside a migration's text literal",
    { "operations/migrations.sql": "-- statements: migrations/order.txt\n", "operations/migrations/order.txt": "001_x\n", "operations/migrations/001_x.sql": "INSERT INTO t VALUES ('a;b')" },
    /inside a quoted text/,
  ],
  [
    "a semicolon inside a migration comment",
    { "operations/migrations.sql": "-- statements: migrations/order.txt\n", "operations/migrations/order.txt": "001_x\n", "operations/migrations/001_x.sql": "SELECT 1; -- then; more\nSELECT 2" },
    /inside a -- comment/,
  ],
  [
    "a migration statement that is only a comment",
    { "operations/migrations.sql": "-- statements: migrations/order.txt\n", "operations/migrations/order.txt": "001_x\n", "operations/migrations/001_x.sql": "SELECT 1;\n-- the end\n" },
    /only a comment/,
  ],
  [
    "a migration file missing from the list",
    { "operations/migrations.sql": "-- statements: migrations/order.txt\n", "operations/migrations/order.txt": "001_x\n", "operations/migrations/001_x.sql": "SELECT 1", "operations/migrations/002_y.sql": "SELECT 2" },
    /not listed in order.txt/,
  ],
];

for (const [what, files, message] of broken) {
  test(`refuses ${what}`, () => {
    assert.throws(() => buildRegistry(tree(files)), message);
  });
}

test("the repository's own registry builds", () => {
  const { table, seeds } = buildRegistry(path.join(here, ".."));
  assert.ok(table.some((o) => o.name === "dal.select_misc"));
  assert.deepEqual(
    seeds.map((s) => s.name),
    ["__contracts_and_tests_seed_bound_value__", "__contracts_and_tests_seed_identifier_slot__", "__contracts_and_tests_seed_decode_probe__"],
  );
});
