/**
 * The browser-only database's own gate: the host's rules, with names quoted in JSON form and the
 * kinds written in lower case. Pure; nothing here touches the engine.
 */
import type { OperationKind, RegistryCopy, RegistryEntry } from './registry-types';

const q = (text: string): string => JSON.stringify(text);

function identifierValue(identifiers: Readonly<Record<string, unknown>>, slot: string): string | undefined {
  if (!Object.prototype.hasOwnProperty.call(identifiers, slot)) return undefined;
  const value = identifiers[slot];
  return typeof value === 'string' ? value : undefined;
}

export function gateOperation(
  registry: RegistryCopy,
  name: string,
  kind: OperationKind,
  identifiers: Readonly<Record<string, unknown>>,
  paramCount: number,
): RegistryEntry {
  // Own keys only: "constructor" or "__proto__" are no operations.
  const entry = Object.prototype.hasOwnProperty.call(registry, name) ? registry[name] : undefined;
  if (!entry) throw `unknown operation: ${q(name)}`;
  if (entry.kind !== kind) throw `operation ${q(name)} is registered as ${entry.kind}, not invocable as ${kind}`;
  for (const slot of entry.identifierSlots) {
    const value = identifierValue(identifiers, slot.name);
    if (value === undefined) throw `operation ${q(name)} requires identifier slot ${q(slot.name)}, none supplied`;
    if (slot.kind === 'single') {
      if (!slot.allowed.includes(value)) {
        throw `identifier ${q(value)} is outside slot ${q(slot.name)}'s allow-list for operation ${q(name)}`;
      }
      continue;
    }
    const pieces = value.split(',');
    if (pieces.some((piece) => piece === '')) {
      throw `slot ${q(slot.name)} for operation ${q(name)} must be a non-empty, comma-joined list of column names, got ${q(value)}`;
    }
    const outside = pieces.find((piece) => !slot.allowed.includes(piece));
    if (outside !== undefined) {
      throw `column ${q(outside)} is outside slot ${q(slot.name)}'s allow-list for operation ${q(name)}`;
    }
  }
  const repeat = entry.repeatPlaceholder;
  if (repeat) {
    const occurrences = Math.max(repeat.occurrences, 1);
    const fixed = repeat.fixedParamCount;
    if (paramCount < fixed || (paramCount - fixed) % occurrences !== 0) {
      throw `operation ${q(name)} requires at least ${fixed} bound params before its repeat-placeholder slot, with the remainder evenly divisible by ${repeat.occurrences} occurrence(s), got ${paramCount}`;
    }
  }
  return entry;
}

export function renderOperationSql(
  entry: RegistryEntry,
  identifiers: Readonly<Record<string, unknown>>,
  paramCount: number,
): string {
  let sql = entry.sql;
  for (const slot of entry.identifierSlots) {
    const value = identifierValue(identifiers, slot.name);
    if (value === undefined) throw `internal error: slot ${q(slot.name)} missing after gate`;
    const replacement =
      slot.kind === 'columnSetClause'
        ? value
            .split(',')
            .map((column) => `${column} = ?`)
            .join(', ')
        : value;
    sql = sql.split(`{${slot.name}}`).join(replacement);
  }
  const repeat = entry.repeatPlaceholder;
  if (repeat) {
    const n = Math.max(0, Math.floor((paramCount - repeat.fixedParamCount) / Math.max(repeat.occurrences, 1)));
    sql = sql.split(`{${repeat.slot}}`).join(Array.from({ length: n }, () => '?').join(','));
  }
  return sql;
}

export type EngineValue = string | number | null;

/** Numbers and texts pass unchanged, flags become 1 and 0; lists and records are refused. */
export function convertParams(params: readonly unknown[]): EngineValue[] {
  return params.map((value) => {
    if (value === null || value === undefined) return null;
    if (typeof value === 'string' || typeof value === 'number') return value;
    if (typeof value === 'boolean') return value ? 1 : 0;
    throw `Unsupported param type: ${typeof value}`;
  });
}
