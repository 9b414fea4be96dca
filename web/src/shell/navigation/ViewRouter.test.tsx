import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { resetShellStores } from '../../../test/stores';
import { provideShellServices } from '../services';
import { useNavigationStore } from './navigation-store';
import { routedScreens } from './screens';
import { useTimeGapStore, type TimeGapTier } from './time-gap-store';
import { ViewRouter } from './ViewRouter';

const nav = () => useNavigationStore.getState();
const shown = () => document.querySelector('[data-testid="placeholder-screen"]')?.getAttribute('data-screen');

function away(tier: TimeGapTier, isFirstLaunch = false) {
  useTimeGapStore.getState().setGapResult({ lastOpenedAt: '2026-01-01T08:00:00.000Z', gapMs: 1, tier, isFirstLaunch });
}

function PrimaryRouter() {
  const view = useNavigationStore((s) => s.currentView);
  return <ViewRouter view={view} isPrimaryNavigation />;
}

let restoreServices: () => void;
const openPlanningSheet = vi.fn();

beforeEach(() => {
  resetShellStores();
  openPlanningSheet.mockReset();
  restoreServices = provideShellServices({ openPlanningSheet });
});

afterEach(() => restoreServices());

describe('ViewRouter', () => {
  it.each([
    ['project', null, 'daily'],
    ['project', 'p1', 'project'],
    ['task', null, 'daily'],
    ['tag-filter', null, 'daily'],
    ['routine', 'r1', 'daily'],
    ['filter-new', null, 'tag-filter'],
    ['section-projects', null, 'section-projects'],
    ['no-such-view', null, 'daily'],
  ])('shows %s (entity %s) as the %s screen', (view, entityId, screen) => {
    render(<ViewRouter view={view} entityId={entityId} isPrimaryNavigation />);
    expect(shown()).toBe(screen);
  });

  it('hands the panel its own entity and the empty id for a new filter', () => {
    const seen: string[] = [];
    const original = routedScreens().tagFilter;
    Object.assign(routedScreens(), { tagFilter: ({ entityId }: { entityId: string }) => (seen.push(entityId), null) });
    useNavigationStore.setState({ selectedEntityId: 'from-store' });
    render(<ViewRouter view="tag-filter" entityId="from-panel" isPrimaryNavigation={false} />);
    render(<ViewRouter view="tag-filter" isPrimaryNavigation />);
    render(<ViewRouter view="filter-new" isPrimaryNavigation />);
    Object.assign(routedScreens(), { tagFilter: original });
    expect(seen).toEqual(['from-panel', 'from-store', '']);
  });

  it('asks for the planning sheet each time "planning" is opened, over the daily view', () => {
    render(<PrimaryRouter />);
    act(() => nav().navigateTo('planning'));
    expect(shown()).toBe('daily');
    act(() => nav().navigateTo('planning'));
    expect(openPlanningSheet).toHaveBeenCalledTimes(2);
  });

  it.each([
    ['active', false, 'daily'],
    ['short', false, 'daily'],
    ['medium', true, 'welcome-back'],
    ['extended', false, 'welcome-back'],
  ] as const)('after a gap of tier %s (first launch %s) shows %s', (tier, firstLaunch, screen) => {
    away(tier, firstLaunch);
    render(<PrimaryRouter />);
    expect(shown()).toBe(firstLaunch ? 'daily' : screen);
  });

  it('holds navigation while the flow shows and releases it when the flow completes', () => {
    away('long');
    render(<PrimaryRouter />);
    expect(nav().welcomeBackActive).toBe(true);
    act(() => nav().navigateTo('settings'));
    expect(nav().currentView).toBe('daily');
    expect(screen.getByRole('dialog', { name: 'Welcome back nudge' })).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Plan my day' })).toHaveFocus();

    fireEvent.keyDown(screen.getByRole('dialog'), { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(nav()).toMatchObject({ welcomeBackActive: true, pendingNavigation: null });

    fireEvent.click(screen.getByRole('button', { name: 'Continue' }));
    expect(nav().welcomeBackActive).toBe(false);
    expect(shown()).toBe('daily');
  });

  it('"No, just dive in" ends the flow and opens the held view with its entity type', () => {
    away('medium');
    render(<PrimaryRouter />);
    act(() => nav().navigateTo('project', 'p7', { entityType: 'routine' }));
    fireEvent.click(screen.getByRole('button', { name: 'No, just dive in' }));
    expect(nav()).toMatchObject({
      currentView: 'project',
      selectedEntityId: 'p7',
      entityType: 'routine',
      welcomeBackActive: false,
    });
    expect(shown()).toBe('project');
  });

  it('"Plan my day" ends the flow and opens the planning sheet', () => {
    away('medium');
    render(<PrimaryRouter />);
    act(() => nav().navigateTo('settings'));
    fireEvent.click(screen.getByRole('button', { name: 'Plan my day' }));
    expect(openPlanningSheet).toHaveBeenCalledOnce();
    expect(nav()).toMatchObject({ currentView: 'daily', welcomeBackActive: false, pendingNavigation: null });
    expect(shown()).toBe('daily');
  });

  it('offers the short banner to the daily view until it is dismissed', () => {
    const banners: boolean[] = [];
    const original = routedScreens().daily;
    Object.assign(routedScreens(), {
      daily: ({ showWelcomeBanner, onDismissWelcomeBanner }: { showWelcomeBanner: boolean; onDismissWelcomeBanner: () => void }) => {
        banners.push(showWelcomeBanner);
        return (
          <button type="button" onClick={onDismissWelcomeBanner}>
            dismiss banner
          </button>
        );
      },
    });
    away('short');
    render(<ViewRouter view="daily" isPrimaryNavigation />);
    fireEvent.click(screen.getByRole('button', { name: 'dismiss banner' }));
    Object.assign(routedScreens(), { daily: original });
    expect(banners[0]).toBe(true);
    expect(banners.at(-1)).toBe(false);
    expect(nav().welcomeBackActive).toBe(false);
  });
});
