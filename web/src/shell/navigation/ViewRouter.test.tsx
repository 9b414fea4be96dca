import { act, fireEvent, render, screen } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { resetShellStores } from '../../../test/stores';
import { useNavigationStore } from './navigation-store';
import { fakeFrame, fakeScreens } from '../testing/frame';
import { useTimeGapStore, type TimeGapTier } from './time-gap-store';
import { ViewRouter } from './ViewRouter';

const nav = () => useNavigationStore.getState();
const shown = () => document.querySelector('[data-testid="placeholder-screen"]')?.getAttribute('data-screen');

function away(tier: TimeGapTier, isFirstLaunch = false) {
  useTimeGapStore.getState().setGapResult({ lastOpenedAt: '2026-01-01T08:00:00.000Z', gapMs: 1, tier, isFirstLaunch });
}

const placeholders = fakeScreens();

function PrimaryRouter() {
  const view = useNavigationStore((s) => s.currentView);
  return <ViewRouter screens={placeholders} frame={frame} view={view} isPrimaryNavigation />;
}

const openPlanningSheet = vi.fn();
const frame = fakeFrame({ openPlanningSheet });

beforeEach(() => {
  resetShellStores();
  openPlanningSheet.mockReset();
});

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
    render(<ViewRouter screens={placeholders} frame={frame} view={view} entityId={entityId} isPrimaryNavigation />);
    expect(shown()).toBe(screen);
  });

  it('hands the panel its own entity and the empty id for a new filter', () => {
    const seen: string[] = [];
    const screens = fakeScreens({ tagFilter: ({ entityId }) => (seen.push(entityId), null) });
    useNavigationStore.setState({ selectedEntityId: 'from-store' });
    render(<ViewRouter screens={screens} frame={frame} view="tag-filter" entityId="from-panel" isPrimaryNavigation={false} />);
    render(<ViewRouter screens={screens} frame={frame} view="tag-filter" isPrimaryNavigation />);
    render(<ViewRouter screens={screens} frame={frame} view="filter-new" isPrimaryNavigation />);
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
    const screens = fakeScreens({
      daily: ({ showWelcomeBanner, onDismissWelcomeBanner }) => {
        banners.push(showWelcomeBanner);
        return (
          <button type="button" onClick={onDismissWelcomeBanner}>
            dismiss banner
          </button>
        );
      },
    });
    away('short');
    render(<ViewRouter screens={screens} frame={frame} view="daily" isPrimaryNavigation />);
    fireEvent.click(screen.getByRole('button', { name: 'dismiss banner' }));
    expect(banners[0]).toBe(true);
    expect(banners.at(-1)).toBe(false);
    expect(nav().welcomeBackActive).toBe(false);
  });

  it('opens the Inbox as its project page', async () => {
    const inboxFrame = fakeFrame({ getInboxProject: () => Promise.resolve({ id: 'inbox-1' }) });
    const seen: string[] = [];
    render(
      <ViewRouter
        screens={fakeScreens({ project: ({ entityId }) => (seen.push(entityId), <p>project page</p>) })}
        frame={inboxFrame}
        view="inbox"
        isPrimaryNavigation
      />,
    );
    await screen.findByText('project page');
    expect(seen).toContain('inbox-1');
  });

  it.each([
    ['a failed read', () => Promise.reject(new Error('database is locked')), 'database is locked'],
    ['no Inbox row', () => Promise.resolve(null), 'Project not found'],
  ])('shows %s of the Inbox as an error on the Inbox page', async (_case, getInboxProject, text) => {
    render(<ViewRouter screens={placeholders} frame={fakeFrame({ getInboxProject })} view="inbox" isPrimaryNavigation />);
    expect(await screen.findByRole('alert')).toHaveTextContent(text);
    expect(screen.getByRole('heading', { name: 'Inbox' })).toBeInTheDocument();
    expect(shown()).toBeUndefined();
  });

  it('shows no error while the Inbox is still being read', async () => {
    let answer: (project: { id: string }) => void = () => {};
    const pending = new Promise<{ id: string }>((resolve) => (answer = resolve));
    const frame = fakeFrame({ getInboxProject: () => pending });
    render(<ViewRouter screens={fakeScreens({ project: () => <p>project page</p> })} frame={frame} view="inbox" isPrimaryNavigation />);
    expect(screen.queryByRole('alert')).toBeNull();
    answer({ id: 'inbox-1' });
    await screen.findByText('project page');
    expect(screen.queryByRole('alert')).toBeNull();
  });
});
