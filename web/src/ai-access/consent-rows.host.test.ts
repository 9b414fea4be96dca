import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { query } from '../data';
import { commandRunnerPath } from '../data/testing/command-runner';
import { startMigratedHost, type MigratedHost } from '../backup/testing/migrated-host';
import { ensureAiConsentRows } from './consent-rows';

describe.skipIf(!commandRunnerPath())('the AI consent rows on the desktop host', () => {
  let host: MigratedHost;
  const rows = () => query('consent.select_ai_consent_3');

  beforeEach(async () => {
    host = await startMigratedHost();
  });
  afterEach(async () => {
    await host.stop();
  });

  it('makes one ungranted row per category, and a second call writes nothing', async () => {
    await ensureAiConsentRows();
    const first = await rows();
    expect(first.map((r) => [r['category_id'], r['granted'], r['consent_version']])).toEqual([
      ['import_extraction', 0, 1],
      ['smart_scheduling', 0, 1],
      ['task_suggestions', 0, 1],
    ]);
    await ensureAiConsentRows();
    expect(await rows()).toEqual(first);
  });

  it('withdraws a consent given under an older version and leaves a current one alone', async () => {
    await ensureAiConsentRows();
    await host.db.execute('consent.update_ai_consent_2', ['task_suggestions']);
    await host.db.execute('consent.update_ai_consent_2', ['smart_scheduling']);
    // An older version, as a database from before the versioning would hold.
    await host.db.execute('consent.update_ai_consent', [0, 'smart_scheduling']);
    await host.db.execute('consent.update_ai_consent_2', ['smart_scheduling']);
    await ensureAiConsentRows();
    const byCategory = Object.fromEntries((await rows()).map((r) => [r['category_id'], r]));
    expect(byCategory['task_suggestions']).toMatchObject({ granted: 1, consent_version: 1, revoked_at: null });
    expect(byCategory['smart_scheduling']).toMatchObject({ granted: 0, consent_version: 1, revoked_at: expect.any(String) });
  });
});
