/** The gate cases shared with the native suite (tests/gate_cases.json at the repository root). */
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export type Expectation = { sql: string } | { error: string };

export interface GateCase {
  name: string;
  operation: string;
  kind: 'select' | 'execute';
  identifiers?: Record<string, string>;
  paramCount: number;
  host: Expectation;
  browser: Expectation;
}

const file = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../../../tests/gate_cases.json');

export function loadGateCases(): GateCase[] {
  return (JSON.parse(readFileSync(file, 'utf8')) as { cases: GateCase[] }).cases;
}
