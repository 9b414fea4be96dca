import { act, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { resetShellStores } from '../../test/stores';
import { initBackupPlatform, resetBackupPlatform } from '../backup/platform';
import { preferencesStore } from '../services/preferences-store';
import type { UserPreferences } from '../services/preferences';
import { installTransport } from '../bridge/invoke';
import { navigateBack, navigateTo } from '../shell/navigation/navigation-store';
import { useToastStore } from '../shell/notices/toast-store';
import { fakeFrame } from '../shell/testing/frame';
import { UPDATE_CYCLE_INTERVAL_MS } from '../update/update-cycle';
import { BootSequence } from './BootSequence';
import { RESTORE_ERROR_KEY, RESTORE_SUCCESS_KEY } from '../backup/restore-keys';
import { fakeApp, fakeDeps, fakePlatform } from './testing';

const initialPreferences = preferencesStore.getState();
let restoreTransport = () => {};

function withPreferences(agreedAt: string | null) {
  return () => {
    preferencesStore.setState({ preferences: { analytics_agreed_at: agreedAt } as UserPreferences, hydrated: true });
    return Promise.resolve();
  };
}

const app = fakeApp();

beforeEach(() => {
  resetShellStores();
  sessionStorage.clear();
  useToastStore.setState({ current: null, queue: [] });
  restoreTransport = installTransport({ invoke: () => Promise.resolve(null) });
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'info').mockImplementation(() => {});
});

afterEach(() => {
  restoreTransport();
  resetBackupPlatform();
  preferencesStore.setState(initialPreferences, true);
});

describe('what the start shows', () => {
  it('the consent gate while no agreement is stored, the application once one is', async () => {
    const { deps } = fakeDeps({ hydratePreferences: withPreferences('') });
    const { unmount } = render(<BootSequence app={app} deps={deps} />);
    expect(await screen.findByRole('heading', { name: 'Before you start the beta' })).toBeInTheDocument();
    unmount();
    const agreed = fakeDeps({ hydratePreferences: withPreferences('2026-01-01T00:00:00.000Z') }).deps;
    render(<BootSequence app={app} deps={agreed} />);
    expect(await screen.findByRole('main', { name: 'Primary view' })).toBeInTheDocument();
  });

  it('the success of a restore before the reload, once', async () => {
    sessionStorage.setItem(RESTORE_SUCCESS_KEY, '1');
    const { deps } = fakeDeps({ hydratePreferences: withPreferences('2026-01-01T00:00:00.000Z') });
    render(<BootSequence app={app} deps={deps} />);
    await screen.findByRole('main', { name: 'Primary view' });
    expect(useToastStore.getState().current?.message).toBe('Your data was restored from the backup.');
    expect(sessionStorage.getItem(RESTORE_SUCCESS_KEY)).toBeNull();
  });

  it.each([
    ['success', RESTORE_SUCCESS_KEY, '1', 'Your data was restored from the backup.'],
    ['failure', RESTORE_ERROR_KEY, "Couldn't restore that backup.", "Couldn't restore that backup."],
  ])('the %s of a restore waits out the consent gate and is told once the application is up', async (_, key, value, said) => {
    sessionStorage.setItem(key, value);
    const { deps } = fakeDeps({ hydratePreferences: withPreferences(null) });
    render(<BootSequence app={app} deps={deps} />);
    await screen.findByRole('heading', { name: 'Before you start the beta' });
    expect(useToastStore.getState().current).toBeNull();
    expect(sessionStorage.getItem(key)).toBe(value);

    const agreed = { analytics_agreed_at: '2026-01-01T00:00:00.000Z' } as UserPreferences;
    act(() => preferencesStore.setState({ preferences: agreed }));
    await screen.findByRole('main', { name: 'Primary view' });
    expect(useToastStore.getState().current?.message).toBe(said);
    expect(sessionStorage.getItem(key)).toBeNull();
  });

  it('the failure of a restore before the reload as the recovery screen\u2019s last attempt', async () => {
    sessionStorage.setItem(RESTORE_ERROR_KEY, "Couldn't restore that backup.");
    const platform = fakePlatform({ listBackups: () => Promise.resolve([]) });
    initBackupPlatform(platform);
    const { deps } = fakeDeps({
      installBackupPlatform: () => platform,
      detectCorruption: () => Promise.resolve({ corrupt: true, errors: ['database disk image is malformed'] }),
    });
    render(<BootSequence app={app} deps={deps} />);
    expect(await screen.findByText("Your last attempt: Couldn't restore that backup.")).toBeInTheDocument();
    expect(screen.getByText('Your database needs attention.')).toBeInTheDocument();
    expect(sessionStorage.getItem(RESTORE_ERROR_KEY)).toBeNull();
  });

  it('the drift screen for a host of another channel', async () => {
    const { deps } = fakeDeps({ getCompiledChannel: () => Promise.resolve('stable') });
    render(<BootSequence app={app} deps={deps} />);
    expect(await screen.findByRole('heading', { name: "Kestrow couldn't start" })).toBeInTheDocument();
  });
});

describe("the application's code", () => {
  it('is asked for once the migrations are done, not while the steps before them run', async () => {
    let migrate: (applied: number) => void = () => {};
    const migrating = new Promise<number>((resolve) => (migrate = resolve));
    const loadApplication = vi.fn(app.loadApplication);
    const { deps, steps } = fakeDeps({
      hydratePreferences: withPreferences('2026-01-01T00:00:00.000Z'),
      runMigrations: () => migrating,
    });
    render(<BootSequence app={{ ...app, loadApplication }} deps={deps} />);
    await waitFor(() => expect(steps).toContain('open'));
    expect(loadApplication).not.toHaveBeenCalled();
    act(() => migrate(70));
    await screen.findByRole('main', { name: 'Primary view' });
    expect(loadApplication).toHaveBeenCalled();
  });

  it('that does not load ends the start with the error screen', async () => {
    const broken = { ...app, loadApplication: () => Promise.reject(new Error('chunk missing')) };
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { deps } = fakeDeps({ hydratePreferences: withPreferences('2026-01-01T00:00:00.000Z') });
    render(<BootSequence app={broken} deps={deps} />);
    expect(await screen.findByText('Restarting usually fixes this.')).toBeInTheDocument();
    expect(screen.queryByRole('main', { name: 'Primary view' })).toBeNull();
  });
});

describe('the update cycle', () => {
  it('starts once the layout is ready and runs again every six hours with the same adapter', async () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
    const adapter = { name: 'adapter' } as never;
    const handled: unknown[] = [];
    const runUpdateCheck = vi.fn(() => Promise.resolve({ kind: 'no-update' as const }));
    const cycling = fakeApp({
      updateCycle: {
        runUpdateCheck,
        createUpdateFailureAdapter: () => adapter,
        handleUpdateResult: (result, given) => {
          handled.push([result, given]);
          return Promise.resolve();
        },
      },
    });
    try {
      const { deps } = fakeDeps({ hydratePreferences: withPreferences('2026-01-01T00:00:00.000Z') });
      render(<BootSequence app={cycling} deps={deps} />);
      await screen.findByRole('main', { name: 'Primary view' });
      await waitFor(() => expect(handled).toEqual([[{ kind: 'no-update' }, adapter]]));
      act(() => vi.advanceTimersByTime(UPDATE_CYCLE_INTERVAL_MS));
      await waitFor(() => expect(handled).toHaveLength(2));
      expect(runUpdateCheck).toHaveBeenCalledTimes(2);
    } finally {
      vi.useRealTimers();
    }
  });
});

describe('the navigation trail', () => {
  it("records each move in the frame's trail from the start on, and stops with the start", async () => {
    const recordAction = vi.fn();
    const captureAnalyticsEvent = vi.fn();
    const traced = { ...fakeApp(), frame: fakeFrame({ recordAction, captureAnalyticsEvent }) };
    const { deps } = fakeDeps({ hydratePreferences: withPreferences('2026-01-01T00:00:00.000Z') });
    const { unmount } = render(<BootSequence app={traced} deps={deps} />);
    await screen.findByRole('main', { name: 'Primary view' });
    act(() => {
      navigateTo('settings');
      navigateBack();
    });
    expect(recordAction.mock.calls).toEqual([['opened_settings'], ['navigated_back']]);
    expect(captureAnalyticsEvent.mock.calls).toEqual([['view_opened', { view: 'opened_settings' }]]);
    unmount();
    navigateTo('settings');
    expect(recordAction).toHaveBeenCalledTimes(2);
  });
});
