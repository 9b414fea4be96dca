import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { UpdateCheckResult } from '../update/update-results';
import { INITIAL_UPDATE_STATE, useUpdateStore } from '../update/update-store';
import { colorLabel, DOMAIN_COLORS, nextDomainColor } from './domain-colors';
import { committedStepperValue, digitsOnly } from './number-stepper-rules';
import { hoursText } from './StretchThresholdsPanel';
import { runManualUpdateCheck } from './update-check';
import { LATEST_TEXT, UPDATE_READY_TEXT, versionStatusText } from './VersionRow';

describe('domain colours', () => {
  it('takes the first free colour, and Blue when all twelve are used', () => {
    expect(nextDomainColor(['#3B82F6', '#f59e0b'])).toBe('#10b981');
    expect(nextDomainColor(DOMAIN_COLORS.map((c) => c.value))).toBe('#3b82f6');
  });

  it('names palette colours and shows other values as they are', () => {
    expect(colorLabel('#EF4444')).toBe('Red');
    expect(colorLabel('#123456')).toBe('#123456');
  });
});

describe('the number stepper', () => {
  it.each([
    ['25', 1, 20, 20],
    ['0', 1, 20, 1],
    ['301', 60, 720, 301],
    ['', 60, 720, null],
  ])('commits %j within %i..%i as %s', (text, min, max, value) => {
    expect(committedStepperValue(text, min, max)).toBe(value);
  });

  it('drops everything but digits and shows minutes as hours', () => {
    expect(digitsOnly('3a0-1')).toBe('301');
    expect(hoursText(301)).toBe('5.0h');
    expect(hoursText(90)).toBe('1.5h');
  });
});

describe('the version row and the manual update check', () => {
  beforeEach(() => useUpdateStore.setState({ ...INITIAL_UPDATE_STATE }));

  it.each([
    ['before any check', 'idle', false, 'Checking...'],
    ['while the first check runs', 'checking', false, 'Checking...'],
    ['while a later check runs', 'checking', true, LATEST_TEXT],
    ['after a finished check', 'idle', true, LATEST_TEXT],
    ['with an installed update', 'pending-apply', true, UPDATE_READY_TEXT],
  ] as const)('%s says %j', (_case, status, hasResolvedOnce, text) => {
    expect(versionStatusText({ status, hasResolvedOnce }, true)).toBe(text);
    expect(versionStatusText({ status, hasResolvedOnce }, false)).toBe('');
  });

  it('without an updater leaves the store as it was', async () => {
    await runManualUpdateCheck(null);
    expect(useUpdateStore.getState()).toEqual(INITIAL_UPDATE_STATE);
  });

  it('writes each result into the store and hands it to the failure handling with a new adapter each time', async () => {
    const adapters: unknown[] = [];
    const handleUpdateResult = vi.fn((_result: unknown, adapter: unknown) => {
      adapters.push(adapter);
      return Promise.resolve();
    });
    const results: UpdateCheckResult[] = [{ kind: 'pending-apply', version: '0.4.0', urgent: false }, { kind: 'feed-unreachable', errorClass: 'timeout' }];
    const cycle = { runUpdateCheck: () => Promise.resolve(results.shift() as UpdateCheckResult), createUpdateFailureAdapter: () => ({}) as never, handleUpdateResult };
    await runManualUpdateCheck(cycle);
    expect(useUpdateStore.getState()).toMatchObject({ status: 'pending-apply', pendingVersion: '0.4.0', hasResolvedOnce: true });
    await runManualUpdateCheck(cycle);
    expect(useUpdateStore.getState()).toMatchObject({ status: 'idle', pendingVersion: null, hasResolvedOnce: true });
    expect(handleUpdateResult).toHaveBeenLastCalledWith({ kind: 'feed-unreachable', errorClass: 'timeout' }, expect.anything());
    expect(adapters[0]).not.toBe(adapters[1]);
  });

  it('logs a thrown check', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    try {
      await runManualUpdateCheck({
        runUpdateCheck: () => Promise.reject(new Error('boom')),
        createUpdateFailureAdapter: () => ({}) as never,
        handleUpdateResult: () => Promise.resolve(),
      });
      expect(error).toHaveBeenCalledWith('manual update check failed:', expect.any(Error));
    } finally {
      error.mockRestore();
    }
  });
});
