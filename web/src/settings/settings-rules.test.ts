import { describe, expect, it, vi } from 'vitest';
import { provideBootNeighbours, type UpdateCheckResult } from '../boot/neighbours';
import { colorLabel, DOMAIN_COLORS, nextDomainColor } from './domain-colors';
import { committedStepperValue, digitsOnly } from './number-stepper-rules';
import { hoursText } from './StretchThresholdsPanel';
import { runManualUpdateCheck, statusAfterCheck } from './update-check';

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

describe('the manual update check', () => {
  it.each([
    ['no-update', 'latest'],
    ['pending-apply', 'pending-apply'],
    ['feed-unreachable', 'failed'],
    ['downgrade-attempt', 'failed'],
    ['install-aborted', 'failed'],
  ])('%s leads to %s', (kind, status) => {
    expect(statusAfterCheck({ kind } as UpdateCheckResult)).toBe(status);
  });

  it('without an updater says failed, never latest', async () => {
    const restore = provideBootNeighbours({ updateCycle: null });
    try {
      expect(await runManualUpdateCheck()).toBe('failed');
    } finally {
      restore();
    }
  });

  it('hands the result to the failure handling with a new adapter each time', async () => {
    const adapters: unknown[] = [];
    const handleUpdateResult = vi.fn((_result: unknown, adapter: unknown) => {
      adapters.push(adapter);
      return Promise.resolve();
    });
    const restore = provideBootNeighbours({
      updateCycle: {
        runUpdateCheck: () => Promise.resolve({ kind: 'feed-unreachable', errorClass: 'timeout' }),
        createUpdateFailureAdapter: () => ({}) as never,
        handleUpdateResult,
      },
    });
    try {
      expect(await runManualUpdateCheck()).toBe('failed');
      expect(await runManualUpdateCheck()).toBe('failed');
      expect(handleUpdateResult).toHaveBeenCalledWith({ kind: 'feed-unreachable', errorClass: 'timeout' }, expect.anything());
      expect(adapters[0]).not.toBe(adapters[1]);
    } finally {
      restore();
    }
  });

  it('reports a thrown check as failed', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const restore = provideBootNeighbours({
      updateCycle: {
        runUpdateCheck: () => Promise.reject(new Error('boom')),
        createUpdateFailureAdapter: () => ({}) as never,
        handleUpdateResult: () => Promise.resolve(),
      },
    });
    try {
      expect(await runManualUpdateCheck()).toBe('failed');
      expect(error).toHaveBeenCalledWith('manual update check failed:', expect.any(Error));
    } finally {
      restore();
      error.mockRestore();
    }
  });
});
