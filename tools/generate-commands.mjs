#!/usr/bin/env node
// Turns config/commands.json into the rows of the host's command table and the interface's typed
// command map, and config/capabilities.json into the union of the shell's service keys. Any broken
// invariant ends the run with a non-zero status, so a bad entry fails the build.
//
//   node tools/generate-commands.mjs [--root DIR] [--cpp-out DIR] [--ts-out DIR]
//
// Without an output option it only checks.

import fs from "node:fs";
import path from "node:path";

import { fail, parseOptions, runAsScript, writeIfChanged } from "./generator-files.mjs";

const MODES = { sync: "RunMode::Sync", immediate: "RunMode::Immediate", task: "RunMode::Task" };
const BASE_TYPES = { text: "string", flag: "boolean", number: "number", null: "null", json: "unknown", object: "Record<string, unknown>" };
const COMMAND_NAME_RE = /^[a-z][a-z0-9_]*$/;
const KEY_RE = /^[a-z][A-Za-z0-9]*$/;
const RECORD_NAME_RE = /^[A-Z][A-Za-z0-9]*$/;
const SERVICE_RE = /^plugin:[a-z-]+\|[a-z_-]+$/;

function readJson(file) {
  try {
    return JSON.parse(fs.readFileSync(file, "utf8"));
  } catch (e) {
    fail(file, e.message);
  }
}

// A type is a base name or a record name, then "[]" for a list of it, then "?" for "or null".
function parseType(text, records, where) {
  if (typeof text !== "string") fail(where, `a type must be a text, not ${JSON.stringify(text)}`);
  let rest = text;
  const nullable = rest.endsWith("?");
  if (nullable) rest = rest.slice(0, -1);
  const list = rest.endsWith("[]");
  if (list) rest = rest.slice(0, -2);
  if (!(rest in BASE_TYPES) && !Object.hasOwn(records, rest)) fail(where, `unknown type ${JSON.stringify(text)}`);
  return { base: rest, list, nullable };
}

function fieldName(key, where) {
  const optional = key.endsWith("?");
  const name = optional ? key.slice(0, -1) : key;
  if (!KEY_RE.test(name)) fail(where, `bad field name ${JSON.stringify(key)}`);
  return { name, optional };
}

function recordsUsedBy(type, records, seen) {
  if (!Object.hasOwn(records, type.base) || seen.has(type.base)) return;
  seen.add(type.base);
  const record = records[type.base];
  const inner = record.map ? [record.map] : record.fields ? [record.fields] : Object.values(record.variants);
  for (const fields of inner) {
    for (const t of typeof fields === "string" ? [fields] : Object.values(fields)) recordsUsedBy(parseType(t, records, type.base), records, seen);
  }
}

export function buildCatalogue(root) {
  const where = "config/commands.json";
  const catalogue = readJson(path.join(root, where));
  const kinds = catalogue.argumentKinds ?? {};
  const records = catalogue.records ?? {};

  for (const [name, record] of Object.entries(records)) {
    const at = `${where} record ${name}`;
    if (!RECORD_NAME_RE.test(name) || name in BASE_TYPES) fail(at, "a record is named in PascalCase");
    const shapes = ["map", "fields", "variants"].filter((k) => k in record);
    if (shapes.length !== 1) fail(at, "a record has exactly one of map, fields or variants");
    if (record.map) parseType(record.map, records, at);
    if (record.fields) for (const [k, t] of Object.entries(record.fields)) fieldName(k, at), parseType(t, records, at);
    if (record.variants) {
      if (typeof record.tag !== "string" || !KEY_RE.test(record.tag)) fail(at, "variants need a tag field");
      for (const fields of Object.values(record.variants)) {
        for (const [k, t] of Object.entries(fields)) {
          if (fieldName(k, at).name === record.tag) fail(at, `a variant repeats the tag ${record.tag}`);
          parseType(t, records, at);
        }
      }
    }
  }
  for (const [name, kind] of Object.entries(kinds)) {
    const at = `${where} argument kind ${name}`;
    if (!/^[A-Z][A-Za-z]*$/.test(kind.cpp ?? "")) fail(at, "needs the host's ArgKind name");
    parseType(kind.type, records, at);
  }

  const argRecords = new Set();
  const resultRecords = new Set();
  const names = new Set();
  const commands = (catalogue.commands ?? []).map((command, index) => {
    const at = `${where} command ${command.name ?? index}`;
    if (typeof command.name !== "string" || !COMMAND_NAME_RE.test(command.name)) fail(at, "bad command name");
    if (names.has(command.name)) fail(at, "the name is used twice");
    names.add(command.name);
    if (!Object.hasOwn(MODES, command.mode)) fail(at, `mode must be one of ${Object.keys(MODES).join(", ")}`);
    const args = Object.entries(command.args ?? {}).map(([key, kindName]) => {
      if (!KEY_RE.test(key)) fail(at, `argument keys are camelCase, not ${JSON.stringify(key)}`);
      const kind = kinds[kindName];
      if (!kind) fail(at, `argument ${key} has unknown kind ${JSON.stringify(kindName)}`);
      recordsUsedBy(parseType(kind.type, records, at), records, argRecords);
      return { key, kind: kindName };
    });
    const result = parseType(command.result, records, at);
    recordsUsedBy(result, records, resultRecords);
    return { name: command.name, mode: command.mode, args, result: command.result };
  });
  if (commands.length === 0) fail(where, "no commands");
  // Arguments take read-only lists and replies hand out plain ones; a record cannot be both.
  for (const name of argRecords) {
    if (resultRecords.has(name)) fail(`${where} record ${name}`, "is used by both arguments and replies");
  }

  const capabilities = readJson(path.join(root, "config/capabilities.json"));
  const services = Object.keys(capabilities.allowed ?? {}).filter((key) => key.startsWith("plugin:"));
  for (const key of services) if (!SERVICE_RE.test(key)) fail("config/capabilities.json", `bad service key ${key}`);
  if (services.length === 0) fail("config/capabilities.json", "grants no shell service");

  return { kinds, records, argRecords, commands, services };
}

function emitCpp({ kinds, commands }) {
  const lengths = commands.map((c) => c.name.length);
  const lines = ["// Generated by tools/generate-commands.mjs from config/commands.json; do not edit.", ""];
  for (const c of commands) {
    if (c.args.length === 0) continue;
    const argList = c.args.map((a) => `{"${a.key}", ArgKind::${kinds[a.kind].cpp}}`).join(", ");
    lines.push(`constexpr ArgSpec kArgs_${c.name}[] = {${argList}};`);
  }
  lines.push("");
  lines.push(`constexpr std::size_t kShortestName = ${Math.min(...lengths)};`);
  lines.push(`constexpr std::size_t kLongestName = ${Math.max(...lengths)};`);
  lines.push("");
  lines.push(`const std::array<CommandSpec, ${commands.length}> kTable = {{`);
  for (const c of commands) {
    const args = c.args.length ? `kArgs_${c.name}` : "{}";
    lines.push(`    {"${c.name}", ${MODES[c.mode]}, ${args}, commands::${c.name}},`);
  }
  lines.push("}};");
  return lines.join("\n") + "\n";
}

function tsType(type, readonly) {
  let out = BASE_TYPES[type.base] ?? type.base;
  if (readonly && type.base === "object") out = `Readonly<${out}>`;
  if (type.list) out = readonly ? `readonly ${out}[]` : `${out}[]`;
  if (type.nullable) out = `${out} | null`;
  return out;
}

function tsFields(fields, records, readonly, where) {
  return Object.entries(fields).map(([key, t]) => {
    const { name, optional } = fieldName(key, where);
    return `${readonly ? "readonly " : ""}${name}${optional ? "?" : ""}: ${tsType(parseType(t, records, where), readonly)}`;
  });
}

function objectType(members) {
  return members.length ? `{ ${members.join("; ")} }` : "Record<string, never>";
}

function emitTs({ kinds, records, argRecords, commands, services }) {
  const lines = ["// Generated by tools/generate-commands.mjs from config/commands.json and config/capabilities.json; do not edit.", ""];
  for (const [name, record] of Object.entries(records)) {
    const readonly = argRecords.has(name);
    if (record.map) {
      lines.push(`export type ${name} = Readonly<Record<string, ${tsType(parseType(record.map, records, name), readonly)}>>;`);
    } else if (record.fields) {
      lines.push(`export interface ${name} ${objectType(tsFields(record.fields, records, readonly, name))}`);
    } else {
      const variants = Object.entries(record.variants).map(([tag, fields]) =>
        objectType([`${record.tag}: ${JSON.stringify(tag)}`, ...tsFields(fields, records, readonly, name)]),
      );
      lines.push(`export type ${name} =\n  | ${variants.join("\n  | ")};`);
    }
  }
  lines.push("");
  lines.push("/** Each host command's argument object, by the keys the host reads. */");
  lines.push("export interface CommandArgs {");
  for (const c of commands) {
    const members = c.args.map(({ key, kind }) => {
      const k = kinds[kind];
      return `readonly ${key}${k.optional ? "?" : ""}: ${tsType(parseType(k.type, records, c.name), true)}`;
    });
    lines.push(`  ${c.name}: ${objectType(members)};`);
  }
  lines.push("}");
  lines.push("");
  lines.push("/** What each host command resolves with. */");
  lines.push("export interface CommandResult {");
  for (const c of commands) lines.push(`  ${c.name}: ${tsType(parseType(c.result, records, c.name), false)};`);
  lines.push("}");
  lines.push("");
  lines.push("export type HostCommand = keyof CommandArgs;");
  lines.push("");
  lines.push("/** The shell's services that the capability set grants the main window. */");
  lines.push(`export type ServiceKey =\n  | ${services.map((s) => JSON.stringify(s)).join("\n  | ")};`);
  return lines.join("\n") + "\n";
}

function main(argv) {
  const opts = parseOptions(argv, { "cpp-out": "cppOut", "ts-out": "tsOut" });
  const catalogue = buildCatalogue(opts.root);
  if (opts.cppOut) writeIfChanged(path.join(opts.cppOut, "command_rows.inc"), emitCpp(catalogue));
  if (opts.tsOut) writeIfChanged(path.join(opts.tsOut, "commands.ts"), emitTs(catalogue));
}

runAsScript(import.meta.url, "commands", main);
