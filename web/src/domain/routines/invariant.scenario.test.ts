// The one-pointer invariant of a routine chain, on both engines.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { query, systemMutate } from '../../data';
import { scenarioEngines } from '../testing/engines';
import { ensureRoutineChainNextActionInvariant } from './invariant';

async function pointers(): Promise<string[]> {
  const rows = await query<{ id: string; is_next_action: number }>('task_row_restore.select_tasks_by_ids', ['local-user', 'm1', 'm2', 'm3']);
  return rows.filter((row) => row.is_next_action === 1).map((row) => row.id);
}

const setPointer = (id: string) => systemMutate('routine_chain_fixtures.update_tasks_2', [id]);
const clearPointers = () => systemMutate('routine_chain_fixtures.update_tasks', ['p-routine']);

describe.each(scenarioEngines())('the pointer invariant on the $name engine', (engine) => {
  beforeAll(() => engine.start());
  afterAll(() => engine.stop());
  beforeEach(async () => {
    await engine.open('routines');
  });

  it('keeps the leader when two items hold the pointer', async () => {
    await setPointer('m3');
    await ensureRoutineChainNextActionInvariant('m1');
    expect(await pointers()).toEqual(['m1']);
  });

  it('keeps the first holder read when the leader is not one of them', async () => {
    await clearPointers();
    await setPointer('m2');
    await setPointer('m3');
    await ensureRoutineChainNextActionInvariant('m1');
    expect(await pointers()).toEqual(['m2']);
  });

  it('gives a chain without a pointer to its leader, unless an item is resolved', async () => {
    await clearPointers();
    await ensureRoutineChainNextActionInvariant('m1');
    expect(await pointers()).toEqual(['m1']);
    await clearPointers();
    await systemMutate('status_undo_fixtures.update_tasks_stage', ['done', 'm2'], { set_clause: 'routine_task_state' });
    await ensureRoutineChainNextActionInvariant('m1');
    expect(await pointers()).toEqual([]);
  });

  it('an empty or unknown chain id changes nothing', async () => {
    await ensureRoutineChainNextActionInvariant('');
    await ensureRoutineChainNextActionInvariant('no-such-chain');
    expect(await pointers()).toEqual(['m1']);
  });
});
