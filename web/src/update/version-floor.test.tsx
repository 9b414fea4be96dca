import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { UpdateCheckResult } from './update-results';
import { INITIAL_UPDATE_STATE, useUpdateStore } from './update-store';
import { UpdateRequiredScreen, UrgentUpdateBanner } from './UpdateScreens';
import {
  checkVersionFloor,
  FLOOR_READ_TIME_LIMIT_MS,
  floorVerdict,
  lastFloorWebsiteUrl,
  repairBelowFloor,
  REPAIR_TARGET_KEY,
  REPAIR_TIME_LIMIT_MS,
} from './version-floor';

const PENDING: UpdateCheckResult = { kind: 'pending-apply', version: '0.4.0', urgent: false };

beforeEach(() => {
  window.localStorage.clear();
});

afterEach(() => {
  vi.useRealTimers();
});

describe('the version floor', () => {
  it.each<[string, string | null, string]>([
    ['0.3.1', '0.3.1', 'pass'],
    ['0.3.1', '0.3.2', 'below-floor'],
    ['0.3.1', '1.0', 'pass'],
    ['0.3.1', null, 'pass'],
    ['0.10.0', '0.9.0', 'pass'],
  ])('running %s with minimum %s: %s', (running, minimum, verdict) => {
    expect(floorVerdict(running, minimum)).toBe(verdict);
  });

  it('remembers the download address of the latest reading', async () => {
    await checkVersionFloor(() => Promise.resolve({ minimumSupportedVersion: '0.5.0', websiteUrl: 'https://kestrow.example/get' }), '0.3.1');
    expect(lastFloorWebsiteUrl()).toBe('https://kestrow.example/get');
    await checkVersionFloor(() => Promise.resolve({ minimumSupportedVersion: null }), '0.3.1');
    expect(lastFloorWebsiteUrl()).toBeUndefined();
  });

  it('passes when the feed never answers', async () => {
    vi.useFakeTimers();
    const verdict = checkVersionFloor(() => new Promise(() => {}), '0.3.1');
    await vi.advanceTimersByTimeAsync(FLOOR_READ_TIME_LIMIT_MS);
    await expect(verdict).resolves.toBe('pass');
  });
});

describe('the repair below the floor', () => {
  it('installs without a marker and restarts', async () => {
    const runUpdateCycle = vi.fn(() => Promise.resolve(PENDING));
    const relaunch = vi.fn(() => Promise.resolve());
    await expect(repairBelowFloor({ runUpdateCycle, relaunch })).resolves.toBe('success');
    expect(runUpdateCycle).toHaveBeenCalledWith({ skipMarker: true });
    expect(relaunch).toHaveBeenCalledOnce();
  });

  it.each<[string, () => Promise<UpdateCheckResult>]>([
    ['no update', () => Promise.resolve({ kind: 'no-update' })],
    ['an unreachable feed', () => Promise.resolve({ kind: 'feed-unreachable', errorClass: 'dns-failure' })],
    ['a check that throws', () => Promise.reject(new Error('marker write failed'))],
  ])('fails without restarting on %s', async (_, runUpdateCycle) => {
    const relaunch = vi.fn(() => Promise.resolve());
    await expect(repairBelowFloor({ runUpdateCycle, relaunch })).resolves.toBe('failure');
    expect(relaunch).not.toHaveBeenCalled();
  });

  it('fails after two minutes even if the install finishes later', async () => {
    vi.useFakeTimers();
    let finish: (result: UpdateCheckResult) => void = () => {};
    const relaunch = vi.fn(() => Promise.resolve());
    const outcome = repairBelowFloor({ runUpdateCycle: () => new Promise((resolve) => (finish = resolve)), relaunch });
    await vi.advanceTimersByTimeAsync(REPAIR_TIME_LIMIT_MS);
    await expect(outcome).resolves.toBe('failure');
    finish(PENDING);
    await vi.advanceTimersByTimeAsync(0);
    expect(relaunch).not.toHaveBeenCalled();
  });

  it('does not restart again for the version the last restart was for', async () => {
    const relaunch = vi.fn(() => Promise.resolve());
    const runUpdateCycle = () => Promise.resolve(PENDING);
    await expect(repairBelowFloor({ runUpdateCycle, relaunch })).resolves.toBe('success');
    // The restarted build is still below the floor and is offered the same version again.
    await expect(checkVersionFloor(() => Promise.resolve({ minimumSupportedVersion: '0.4.0' }), '0.3.1')).resolves.toBe('below-floor');
    await expect(repairBelowFloor({ runUpdateCycle, relaunch })).resolves.toBe('failure');
    expect(relaunch).toHaveBeenCalledOnce();
  });

  it('forgets the guarded version once the floor passes', async () => {
    window.localStorage.setItem(REPAIR_TARGET_KEY, '0.4.0');
    await checkVersionFloor(() => Promise.resolve({ minimumSupportedVersion: '0.4.0' }), '0.4.0');
    expect(window.localStorage.getItem(REPAIR_TARGET_KEY)).toBeNull();
  });

  it('fails when the restart itself fails', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const relaunch = () => Promise.reject(new Error('process service missing'));
    await expect(repairBelowFloor({ runUpdateCycle: () => Promise.resolve(PENDING), relaunch })).resolves.toBe('failure');
  });
});

describe('the blocking screen', () => {
  it('focuses "Try again" and opens the download page outside the window', async () => {
    const onRetry = vi.fn();
    const open = vi.spyOn(window, 'open').mockImplementation(() => null);
    render(<UpdateRequiredScreen websiteUrl="https://kestrow.example/download" onRetry={onRetry} />);
    expect(screen.getByRole('alert')).toHaveTextContent('Kestrow needs to update before it can open.');
    expect(screen.getByRole('button', { name: 'Try again' })).toHaveFocus();
    await userEvent.keyboard('{Enter}');
    expect(onRetry).toHaveBeenCalledOnce();
    await userEvent.click(screen.getByRole('link', { name: 'Open download page' }));
    expect(open).toHaveBeenCalledWith('https://kestrow.example/download', '_blank', 'noopener,noreferrer');
    expect(screen.queryByText(/No download link is available/)).toBeNull();
  });

  it('without an address shows a link that cannot be focused, and the note', async () => {
    render(<UpdateRequiredScreen websiteUrl={undefined} onRetry={() => {}} />);
    const link = screen.getByRole('link', { name: 'Open download page' });
    expect(link).toHaveAttribute('aria-disabled', 'true');
    expect(link).not.toHaveAttribute('href');
    await userEvent.tab();
    await userEvent.tab();
    expect(link).not.toHaveFocus();
    expect(screen.getByText(/^No download link is available right now — please try again, or visit .+ directly\.$/)).toBeInTheDocument();
  });
});

describe('the urgent update banner', () => {
  beforeEach(() => useUpdateStore.setState({ ...INITIAL_UPDATE_STATE }));

  it('shows for a pending urgent update only, and stays dismissed while mounted', async () => {
    const { rerender, unmount } = render(<UrgentUpdateBanner />);
    act(() => useUpdateStore.setState({ status: 'pending-apply', pendingVersion: '0.4.0', urgent: false }));
    expect(screen.queryByRole('status')).toBeNull();
    act(() => useUpdateStore.setState({ urgent: true }));
    expect(screen.getByRole('status')).toHaveTextContent('An important update is ready');
    await userEvent.click(screen.getByRole('button', { name: 'Dismiss update notice' }));
    rerender(<UrgentUpdateBanner />);
    act(() => useUpdateStore.setState({ urgent: true, pendingVersion: '0.4.1' }));
    expect(screen.queryByRole('status')).toBeNull();
    unmount();
    render(<UrgentUpdateBanner />);
    expect(screen.getByRole('status')).toBeInTheDocument();
  });
});
