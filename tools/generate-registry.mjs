#!/usr/bin/env node
// Turns operations/ into the host's C++ table and the interface's TypeScript copy.
// Any broken invariant ends the run with a non-zero status, so a bad operation fails the build.
//
//   node tools/generate-registry.mjs [--root DIR] [--cpp-out DIR] [--ts-out DIR]
//
// Without an output option it only checks.

import fs from "node:fs";
import path from "node:path";

import { fail, parseOptions, runAsScript, writeIfChanged } from "./generator-files.mjs";

const KINDS = new Set(["select", "execute"]);
const SLOT_KINDS = new Set(["single", "columnSetClause", "columnNameList"]);
const NAME_RE = /^[a-z0-9_]+(\.[a-z0-9_]+)+$/;
const TOKEN_RE = /\{([A-Za-z_][A-Za-z0-9_]*)\}/g;

// Walks SQL text outside string literals and quoted identifiers; calls visit(ch, index) for each
// character that stands in plain SQL, and reports whether a literal was left open.
function scanPlainSql(sql, visit) {
  let quote = null;
  for (let i = 0; i < sql.length; i++) {
    const ch = sql[i];
    if (quote) {
      if (ch === quote) {
        if (sql[i + 1] === quote) i++;
        else quote = null;
      }
      continue;
    }
    if (ch === "'" || ch === '"' || ch === "`") {
      quote = ch;
      continue;
    }
    if (ch === "[") {
      quote = "]";
      continue;
    }
    visit(ch, i);
  }
  return quote === null;
}

function countMarks(sql) {
  let n = 0;
  scanPlainSql(sql, (ch) => {
    if (ch === "?") n++;
  });
  return n;
}

function checkOperation(op, where) {
  if (!KINDS.has(op.kind)) fail(where, `${op.name}: kind must be select or execute, not ${op.kind}`);
  if (op.sql.length === 0) fail(where, `${op.name}: empty SQL`);
  if (op.sql.includes(";")) fail(where, `${op.name}: SQL must not contain ";"`);

  const slotNames = new Set();
  for (const slot of op.slots) {
    if (typeof slot.name !== "string" || !/^[A-Za-z_][A-Za-z0-9_]*$/.test(slot.name)) {
      fail(where, `${op.name}: bad slot name ${JSON.stringify(slot.name)}`);
    }
    if (slotNames.has(slot.name)) fail(where, `${op.name}: slot ${slot.name} given twice`);
    slotNames.add(slot.name);
    if (!SLOT_KINDS.has(slot.kind)) fail(where, `${op.name}: slot ${slot.name} has unknown kind ${slot.kind}`);
    if (!Array.isArray(slot.allowed) || slot.allowed.length === 0 || !slot.allowed.every((v) => typeof v === "string")) {
      fail(where, `${op.name}: slot ${slot.name} needs a non-empty list of allowed texts`);
    }
    if (slot.kind !== "single") {
      for (const col of slot.allowed) {
        if (!/^[A-Za-z_][A-Za-z0-9_]*$/.test(col)) fail(where, `${op.name}: slot ${slot.name} allows non-column ${JSON.stringify(col)}`);
      }
    }
  }
  const rp = op.repeat;
  if (rp) {
    if (typeof rp.slot !== "string" || !/^[A-Za-z_][A-Za-z0-9_]*$/.test(rp.slot)) fail(where, `${op.name}: bad repeat slot`);
    if (slotNames.has(rp.slot)) fail(where, `${op.name}: repeat placeholder ${rp.slot} is also an identifier slot`);
    if (!Number.isInteger(rp.fixedParamCount) || rp.fixedParamCount < 0) fail(where, `${op.name}: fixedParamCount must be a count`);
    if (!Number.isInteger(rp.occurrences) || rp.occurrences < 1) fail(where, `${op.name}: occurrences must be 1 or more`);
  }

  const counts = new Map();
  for (const m of op.sql.matchAll(TOKEN_RE)) counts.set(m[1], (counts.get(m[1]) ?? 0) + 1);
  for (const [token] of counts) {
    if (!slotNames.has(token) && !(rp && rp.slot === token)) fail(where, `${op.name}: {${token}} is neither a slot nor the repeat placeholder`);
  }
  for (const name of slotNames) {
    if (!counts.has(name)) fail(where, `${op.name}: slot ${name} does not appear in the SQL`);
  }
  if (rp) {
    const seen = counts.get(rp.slot) ?? 0;
    if (seen !== rp.occurrences) fail(where, `${op.name}: placeholder {${rp.slot}} appears ${seen} time(s), occurrences says ${rp.occurrences}`);
    const marks = countMarks(op.sql);
    if (marks !== rp.fixedParamCount) fail(where, `${op.name}: ${marks} "?" mark(s) written, fixedParamCount says ${rp.fixedParamCount}`);
  }
}

// One family file: header lines, then SQL up to the next directive.
function parseFamilyFile(file, text) {
  const lines = text.replace(/\r\n/g, "\n").split("\n");
  const items = [];
  let current = null;
  let inHeader = false;
  const finish = () => {
    if (current) {
      current.sql = current.sqlLines.join("\n").trim();
      delete current.sqlLines;
      items.push(current);
    }
    current = null;
  };
  lines.forEach((line, index) => {
    const where = `${file}:${index + 1}`;
    const op = /^-- op:\s*(\S+)\s+(\S+)\s*$/.exec(line);
    if (op) {
      finish();
      current = { type: "op", name: op[1], kind: op[2], slots: [], repeat: null, hostOnly: false, ownConnection: false, sqlLines: [], where };
      inHeader = true;
      return;
    }
    const statements = /^-- statements:\s*(\S+)\s*$/.exec(line);
    if (statements) {
      finish();
      items.push({ type: "statements", source: statements[1], where });
      inHeader = false;
      return;
    }
    if (current && inHeader) {
      const slot = /^-- slot:\s*(.*)$/.exec(line);
      const repeat = /^-- repeat:\s*(.*)$/.exec(line);
      if (slot || repeat) {
        let value;
        try {
          value = JSON.parse((slot ?? repeat)[1]);
        } catch (e) {
          fail(where, `not JSON: ${e.message}`);
        }
        if (slot) current.slots.push(value);
        else if (current.repeat) fail(where, `${current.name}: more than one repeat placeholder`);
        else current.repeat = value;
        return;
      }
      if (/^-- host-only\s*$/.test(line)) {
        current.hostOnly = true;
        return;
      }
      if (/^-- own-connection\s*$/.test(line)) {
        current.ownConnection = true;
        return;
      }
      inHeader = false;
    }
    if (current) {
      current.sqlLines.push(line);
    } else if (line.trim() !== "" && !line.startsWith("--")) {
      fail(where, "SQL before the first -- op: line");
    }
  });
  finish();
  return items;
}

// A migration statement as registered: comments gone, white space collapsed. A ";" or "--" inside a
// literal would make the interface and the host split the text differently, so both are refused.
function migrationStatements(name, text) {
  const where = `migrations/${name}.sql`;
  let inLiteral = false;
  let quote = null;
  for (let i = 0; i < text.length; i++) {
    const ch = text[i];
    if (inLiteral) {
      if (ch === quote) {
        if (text[i + 1] === quote) i++;
        else inLiteral = false;
      } else if (ch === ";" || (ch === "-" && text[i + 1] === "-")) {
        fail(where, `${JSON.stringify(ch === ";" ? ";" : "--")} inside a quoted text`);
      }
      continue;
    }
    if (ch === "-" && text[i + 1] === "-") {
      const end = text.indexOf("\n", i);
      const stop = end < 0 ? text.length : end;
      if (text.slice(i, stop).includes(";")) fail(where, '";" inside a -- comment');
      i = stop;
      continue;
    }
    if (ch === "'" || ch === '"') {
      inLiteral = true;
      quote = ch;
    }
  }
  return text
    .split(";")
    .map((piece) => piece.trim())
    .filter((piece) => piece.length > 0)
    .map((piece, i) => {
      const sql = piece
        .split("\n")
        .map((line) => {
          const at = line.indexOf("--");
          return at < 0 ? line : line.slice(0, at);
        })
        .join("\n")
        .replace(/\s+/g, " ")
        .trim();
      if (sql.length === 0) fail(where, `statement ${i} is only a comment`);
      return sql;
    });
}

function readMigrations(root, warnings) {
  const dir = path.join(root, "operations", "migrations");
  const orderFile = path.join(dir, "order.txt");
  if (!fs.existsSync(orderFile)) return [];
  const names = fs
    .readFileSync(orderFile, "utf8")
    .split(/\r?\n/)
    .map((l) => l.trim())
    .filter((l) => l.length > 0 && !l.startsWith("#"));
  const seen = new Set();
  const list = [];
  const missing = [];
  for (const name of names) {
    if (!/^[a-z0-9_]+$/.test(name)) fail("migrations/order.txt", `bad migration name ${JSON.stringify(name)}`);
    if (seen.has(name)) fail("migrations/order.txt", `${name} listed twice`);
    seen.add(name);
    const file = path.join(dir, `${name}.sql`);
    if (!fs.existsSync(file)) {
      missing.push(name);
      continue;
    }
    const sql = fs.readFileSync(file, "utf8");
    list.push({ name, sql, statements: migrationStatements(name, sql) });
  }
  for (const entry of fs.readdirSync(dir)) {
    if (entry.endsWith(".sql") && !seen.has(entry.slice(0, -4))) fail(`migrations/${entry}`, "not listed in order.txt");
  }
  if (missing.length) warnings.push(`${missing.length} migration(s) listed in order.txt have no file yet: ${missing.join(", ")}`);
  return list;
}

export function buildRegistry(root) {
  const warnings = [];
  const opsDir = path.join(root, "operations");
  const families = fs
    .readFileSync(path.join(opsDir, "families.txt"), "utf8")
    .split(/\r?\n/)
    .map((l) => l.trim())
    .filter((l) => l.length > 0 && !l.startsWith("#"));
  const familySet = new Set(families);
  if (familySet.size !== families.length) fail("families.txt", "a family is listed twice");
  for (const entry of fs.readdirSync(opsDir)) {
    if (entry.endsWith(".sql") && entry !== "seeds.sql" && !familySet.has(entry.slice(0, -4))) {
      fail(entry, "family not listed in families.txt");
    }
  }

  const migrations = readMigrations(root, warnings);
  const table = [];
  let statementsIncluded = false;
  for (const family of families) {
    const file = path.join(opsDir, `${family}.sql`);
    if (!fs.existsSync(file)) continue;
    for (const item of parseFamilyFile(`${family}.sql`, fs.readFileSync(file, "utf8"))) {
      if (item.type === "statements") {
        if (family !== "migrations" || item.source !== "migrations/order.txt") fail(item.where, "only migrations.sql may include migrations/order.txt");
        statementsIncluded = true;
        for (const m of migrations) {
          m.statements.forEach((sql, i) => {
            table.push({ name: `migrations.${m.name}.${i}`, kind: "execute", sql, slots: [], repeat: null, hostOnly: false, where: `migrations/${m.name}.sql` });
          });
        }
        continue;
      }
      if (!NAME_RE.test(item.name)) fail(item.where, `bad operation name ${item.name}`);
      if (!item.name.startsWith(`${family}.`)) fail(item.where, `${item.name} is not in family ${family}`);
      table.push(item);
    }
  }
  if (migrations.length && !statementsIncluded) fail("migrations.sql", "lacks the -- statements: migrations/order.txt line");

  const seedsFile = path.join(opsDir, "seeds.sql");
  const seeds = fs.existsSync(seedsFile) ? parseFamilyFile("seeds.sql", fs.readFileSync(seedsFile, "utf8")) : [];
  for (const s of seeds) {
    if (s.type !== "op") fail(s.where, "seeds.sql holds operations only");
    if (!/^__[a-z0-9_]+__$/.test(s.name)) fail(s.where, `bad seed name ${s.name}`);
  }

  const names = new Set();
  for (const op of [...table, ...seeds]) {
    if (names.has(op.name)) fail(op.where, `operation name ${op.name} is used twice`);
    names.add(op.name);
    checkOperation(op, op.where);
  }
  return { table, seeds, migrations, warnings };
}

// C++ text: octal escapes keep every byte exact and cannot run into the next character.
function cppString(text) {
  let out = '"';
  for (const byte of Buffer.from(text, "utf8")) {
    if (byte === 0x22) out += '\\"';
    else if (byte === 0x5c) out += "\\\\";
    else if (byte === 0x0a) out += "\\n";
    else if (byte === 0x3f) out += "?"; // no trigraphs in C++17 and later
    else if (byte >= 0x20 && byte < 0x7f) out += String.fromCharCode(byte);
    else out += "\\" + byte.toString(8).padStart(3, "0");
  }
  return `${out}"sv`;
}

const CPP_SLOT_KIND = { single: "SlotKind::Single", columnSetClause: "SlotKind::ColumnSetClause", columnNameList: "SlotKind::ColumnNameList" };

function emitCpp({ table, seeds, migrations }) {
  const lines = [];
  lines.push("// Generated by tools/generate-registry.mjs from operations/; do not edit.");
  lines.push('#include "sql_commands/known_migrations.h"');
  lines.push('#include "sql_commands/registry.h"');
  lines.push("");
  lines.push("#include <array>");
  lines.push("");
  lines.push("namespace kestrow::sql_commands {");
  lines.push("namespace {");
  lines.push("using namespace std::string_view_literals;");
  let n = 0;
  const entries = (ops, arrayName) => {
    const rows = [];
    for (const op of ops) {
      let slotsRef = "{}";
      if (op.slots.length) {
        const id = n++;
        op.slots.forEach((slot, j) => {
          lines.push(`constexpr std::array<std::string_view, ${slot.allowed.length}> allowed_${id}_${j}{${slot.allowed.map(cppString).join(", ")}};`);
        });
        lines.push(
          `constexpr std::array<IdentifierSlot, ${op.slots.length}> slots_${id}{{${op.slots
            .map((slot, j) => `{${cppString(slot.name)}, ${CPP_SLOT_KIND[slot.kind]}, allowed_${id}_${j}}`)
            .join(", ")}}};`,
        );
        slotsRef = `slots_${id}`;
      }
      const repeat = op.repeat
        ? `RepeatPlaceholder{${cppString(op.repeat.slot)}, ${op.repeat.fixedParamCount}, ${op.repeat.occurrences}}`
        : "std::nullopt";
      const kind = op.kind === "select" ? "OperationKind::Select" : "OperationKind::Execute";
      const own = op.ownConnection ? ", true" : "";
      rows.push(`    RegisteredOperation{${cppString(op.name)}, ${cppString(op.sql)}, ${kind}, ${slotsRef}, ${repeat}${own}},`);
    }
    lines.push(`constexpr std::array<RegisteredOperation, ${ops.length}> ${arrayName}{{`);
    lines.push(...rows);
    lines.push("}};");
  };
  entries(table, "table_entries");
  entries(seeds, "seed_entries");
  lines.push(`constexpr std::array<std::string_view, ${migrations.length}> migration_names{{${migrations.map((m) => cppString(m.name)).join(", ")}}};`);
  lines.push("}  // namespace");
  lines.push("");
  lines.push("std::span<const RegisteredOperation> operation_table() { return table_entries; }");
  lines.push("std::span<const RegisteredOperation> seed_operations() { return seed_entries; }");
  lines.push("const std::span<const std::string_view> KNOWN_MIGRATION_NAMES{migration_names};");
  lines.push("");
  lines.push("}  // namespace kestrow::sql_commands");
  return lines.join("\n") + "\n";
}

function emitTsRegistry({ table }) {
  const copy = {};
  for (const op of table) {
    if (op.hostOnly) continue;
    copy[op.name] = {
      sql: op.sql,
      kind: op.kind,
      identifierSlots: op.slots.map((s) => ({ name: s.name, kind: s.kind, allowed: s.allowed })),
      repeatPlaceholder: op.repeat ? { slot: op.repeat.slot, fixedParamCount: op.repeat.fixedParamCount, occurrences: op.repeat.occurrences } : null,
    };
  }
  return [
    "// Generated by tools/generate-registry.mjs from operations/; do not edit.",
    'import type { RegistryCopy } from "../browser-db/registry-types";',
    "",
    `export const REGISTRY: RegistryCopy = ${JSON.stringify(copy, null, 1)};`,
    "",
  ].join("\n");
}

function emitTsNames({ table }) {
  const union = (names) => (names.length ? names.map((n) => JSON.stringify(n)).join("\n  | ") : "never");
  // Host-only operations are named too: the interface calls them on the host, never in the page.
  const shared = table;
  const selects = shared.filter((op) => op.kind === "select").map((op) => op.name);
  const executes = shared.filter((op) => op.kind === "execute").map((op) => op.name);
  return [
    "// Generated by tools/generate-registry.mjs from operations/; do not edit.",
    "",
    `export type SelectOperationName =\n  | ${union(selects)};`,
    "",
    `export type ExecuteOperationName =\n  | ${union(executes)};`,
    "",
    "export type OperationName = SelectOperationName | ExecuteOperationName;",
    "",
  ].join("\n");
}

// The undelete of one row by its key: replaying it in an undo or redo must find that row.
const ROW_UNDELETE = /^UPDATE\s+\w+\s+SET\s[\s\S]*\bdeleted_at\s*=\s*NULL\b[\s\S]*\sWHERE\s+id\s*=\s*\?(\s+AND\s+user_id\s*=\s*\?)?$/i;

function emitTsRowUndeletes({ table }) {
  const names = table.filter((op) => !op.hostOnly && op.kind === "execute" && ROW_UNDELETE.test(op.sql)).map((op) => op.name);
  return [
    "// Generated by tools/generate-registry.mjs from operations/; do not edit.",
    "/** Execute operations that bring back exactly the soft-deleted row named by their key parameters. */",
    `export const ROW_UNDELETES: ReadonlySet<string> = new Set(${JSON.stringify(names, null, 1)});`,
    "",
  ].join("\n");
}

function emitTsMigrations({ migrations }) {
  const list = migrations.map((m) => ({ name: m.name, sql: m.sql }));
  return [
    "// Generated by tools/generate-registry.mjs from operations/migrations/; do not edit.",
    "export interface MigrationSource {",
    "  readonly name: string;",
    "  readonly sql: string;",
    "}",
    "",
    `export const MIGRATIONS: readonly MigrationSource[] = ${JSON.stringify(list, null, 1)};`,
    "",
  ].join("\n");
}

function main(argv) {
  const opts = parseOptions(argv, { "cpp-out": "cppOut", "ts-out": "tsOut" });
  const registry = buildRegistry(opts.root);
  for (const w of registry.warnings) console.warn(`registry: ${w}`);
  if (opts.cppOut) {
    writeIfChanged(path.join(opts.cppOut, "registry_table.cpp"), emitCpp(registry));
  }
  if (opts.tsOut) {
    writeIfChanged(path.join(opts.tsOut, "registry.ts"), emitTsRegistry(registry));
    writeIfChanged(path.join(opts.tsOut, "migrations.ts"), emitTsMigrations(registry));
    writeIfChanged(path.join(opts.tsOut, "row-undeletes.ts"), emitTsRowUndeletes(registry));
    writeIfChanged(path.join(opts.tsOut, "names.ts"), emitTsNames(registry));
  }
}

runAsScript(import.meta.url, "registry", main);
