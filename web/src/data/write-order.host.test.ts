/**
 * Writes that page script sends one after another without awaiting the first, on the real host:
 * they land in the order they were sent, with reads running between them.
 */
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { query, systemMutate } from './database';
import { commandRunnerPath } from './testing/command-runner';
import { startMigratedHost, type MigratedHost } from '../backup/testing/migrated-host';

describe.runIf(commandRunnerPath())('overlapping writes on the host', () => {
  let host: MigratedHost;

  beforeAll(async () => {
    host = await startMigratedHost();
  }, 60_000);

  afterAll(async () => {
    await host.stop();
  });

  it('keep the last write sent as the stored value after every burst', async () => {
    await systemMutate('preferences.op_misc');
    const width = async () =>
      (await query<{ sidebar_width: number | null }>('preferences.select_user_preferences'))[0]?.sidebar_width;
    const bursts = 25;
    const writes = 8;
    for (let burst = 0; burst < bursts; burst++) {
      const calls: Promise<unknown>[] = [];
      for (let i = 0; i < writes; i++) {
        calls.push(systemMutate('preferences.update_user_preferences', [burst * writes + i], { key: 'sidebar_width' }));
        calls.push(width());
      }
      await Promise.all(calls);
      expect(await width(), `burst ${burst}`).toBe(burst * writes + writes - 1);
    }
  });
});
