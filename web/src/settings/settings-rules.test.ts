import { describe, expect, it, vi } from 'vitest';
import { provideBootNeighbours } from '../boot/neighbours';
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
    expect(statusAfterCheck({ kind })).toBe(status);
  });

  it('without an updater hands a failure to the failure handling and never says latest', async () => {
    const handle = vi.fn();
    const restore = provideBootNeighbours({ runUpdateCheck: null, handleUpdateCheckFailure: handle });
    try {
      expect(await runManualUpdateCheck()).toBe('failed');
      expect(handle).toHaveBeenCalledWith({ kind: 'feed-unreachable' }, null);
    } finally {
      restore();
    }
  });

  it('reports a thrown check as failed', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const restore = provideBootNeighbours({ runUpdateCheck: () => Promise.reject(new Error('boom')) });
    try {
      expect(await runManualUpdateCheck()).toBe('failed');
      expect(error).toHaveBeenCalledWith('manual update check failed:', expect.any(Error));
    } finally {
      restore();
      error.mockRestore();
    }
  });
});
