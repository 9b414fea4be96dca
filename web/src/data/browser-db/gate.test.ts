import { describe, expect, it } from 'vitest';
import { REGISTRY } from '../generated/registry';
import { loadGateCases } from '../testing/gate-cases';
import { convertParams, gateOperation, renderOperationSql } from './gate';

function run(name: string, kind: 'select' | 'execute', identifiers: Record<string, unknown>, count: number) {
  try {
    const entry = gateOperation(REGISTRY, name, kind, identifiers, count);
    return { sql: renderOperationSql(entry, identifiers, count) };
  } catch (error) {
    return { error };
  }
}

describe('the browser-only gate', () => {
  it.each(loadGateCases().map((c) => [c.name, c] as const))('%s', (_name, c) => {
    expect(run(c.operation, c.kind, c.identifiers ?? {}, c.paramCount)).toEqual(c.browser);
  });

  it('knows no names from the object prototype', () => {
    for (const name of ['constructor', '__proto__', 'toString', 'hasOwnProperty']) {
      expect(run(name, 'select', {}, 0)).toEqual({ error: `unknown operation: "${name}"` });
    }
  });

  it('takes identifier values from own keys only', () => {
    const inherited = Object.create({ view_name: 'tasks_visible' }) as Record<string, unknown>;
    expect(run('migrations.drop_view', 'execute', inherited, 0)).toEqual({
      error: 'operation "migrations.drop_view" requires identifier slot "view_name", none supplied',
    });
  });

  it('carries no host-only operation and no seed', () => {
    expect(Object.keys(REGISTRY)).not.toContain('sync.select_data_version');
    expect(Object.keys(REGISTRY)).not.toContain('sync.select_ai_access_enabled');
    expect(Object.keys(REGISTRY).some((name) => name.startsWith('__contracts'))).toBe(false);
    expect(REGISTRY['sync.select_pending_external_undo']?.kind).toBe('select');
  });
});

describe('browser parameter conversion', () => {
  it('passes texts and numbers, turns flags into 1 and 0 and refuses lists and records', () => {
    expect(convertParams(['a', 42, 1.5, null, undefined, true, false])).toEqual(['a', 42, 1.5, null, null, 1, 0]);
    expect(() => convertParams([[1, 2]])).toThrow('Unsupported param type: object');
    expect(() => convertParams([{ a: 1 }])).toThrow('Unsupported param type: object');
  });
});
