import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { announced } from '../../../test/announcements';
import { setMedia } from '../../../test/media';
import { resetShellStores } from '../../../test/stores';
import { useNavigationStore } from '../navigation/navigation-store';
import { connectPreferences } from '../preferences';
import { AppLayout } from './AppLayout';
import { openPanel, usePanelStore } from './panel-store';
import { emptySlots, fakeFrame, fakeScreens } from '../testing/frame';

const nav = () => useNavigationStore.getState();
const screens = fakeScreens();
const slots = emptySlots();
const frame = fakeFrame();

function rowWidth(width: number) {
  const row = document.querySelector('[data-slot="app-row"]') as HTMLElement;
  row.getBoundingClientRect = () => ({ width, height: 600, top: 0, left: 0, right: width, bottom: 600, x: 0, y: 0, toJSON: () => ({}) });
}

/** Stores "hidden" as the sidebar's mode; the updates list gets every preference written. */
function hideSidebar() {
  const updates: Array<[string, unknown]> = [];
  const source = { state: { preferences: { sidebar_mode: 'hidden' } as Record<string, unknown> } };
  const listeners = new Set<(s: { preferences: unknown }) => void>();
  const disconnect = connectPreferences(
    { getState: () => source.state, subscribe: (l) => (listeners.add(l), () => listeners.delete(l)) },
    async (key, value) => {
      updates.push([key, value]);
    },
  );
  return { updates, disconnect };
}

beforeEach(() => {
  vi.useFakeTimers();
  resetShellStores();
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => {
  act(() => vi.runOnlyPendingTimers());
  vi.useRealTimers();
});

describe('AppLayout', () => {
  it('renders the primary region with the current view and no header while the sidebar is expanded', () => {
    render(<AppLayout slots={slots} screens={screens} frame={frame} />);
    const primary = screen.getByRole('main', { name: 'Primary view' });
    expect(within(primary).getByRole('heading', { level: 1, name: 'Daily' })).toBeInTheDocument();
    expect(screen.queryByRole('complementary', { name: 'Detail panel' })).toBeNull();
    expect(document.querySelector('[data-slot="app-header"]')).toBeNull();
  });

  it('shows the header with its controls while the sidebar is hidden', async () => {
    const { updates, disconnect } = hideSidebar();
    render(<AppLayout slots={slots} screens={screens} frame={frame} />);
    expect(screen.getByText('Kestrow')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Pin sidebar to rail' }));
    fireEvent.click(screen.getByRole('button', { name: 'Open navigation menu' }));
    expect(updates).toEqual([
      ['sidebar_mode', 'rail'],
      ['sidebar_mode', 'expanded'],
    ]);
    expect(screen.getByRole('button', { name: 'Search' })).toBeInTheDocument();
    disconnect();
  });

  it("closes the header's search when the view changes, and keeps it closed when the view comes back", () => {
    const { disconnect } = hideSidebar();
    const SearchBox = () => <input role="combobox" aria-label="Search tasks" />;
    render(<AppLayout slots={{ ...slots, sidebarSearch: SearchBox }} screens={screens} frame={frame} />);
    const box = () => screen.queryByRole('combobox', { name: 'Search tasks' });
    fireEvent.click(screen.getByRole('button', { name: 'Search' }));
    expect(box()).toBeInTheDocument();
    act(() => nav().navigateTo('daily'));
    expect(box()).toBeInTheDocument();
    act(() => nav().navigateTo('project', 'p1'));
    expect(box()).toBeNull();
    act(() => nav().navigateBack());
    expect(box()).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Search' }));
    act(() => nav().navigateTo('project', 'p2'));
    expect(box()).toBeNull();
    disconnect();
  });

  it('announces view titles once per view and entity', () => {
    render(<AppLayout slots={slots} screens={screens} frame={frame} />);
    act(() => vi.advanceTimersByTime(100));
    act(() => nav().navigateTo('settings'));
    act(() => nav().navigateTo('settings'));
    act(() => nav().navigateTo('task', 't1'));
    act(() => nav().navigateTo('section-projects'));
    expect(announced('polite').filter((t) => ['Daily', 'Settings', 'All Projects'].includes(t))).toEqual([
      'Daily',
      'Settings',
      'All Projects',
    ]);
  });

  it('opens the panel beside the primary region, announces it, and closes it from its header', () => {
    render(<AppLayout slots={slots} screens={screens} frame={frame} />);
    act(() => nav().navigateTo('task', 't1', { target: 'secondary' }));
    const aside = screen.getByRole('complementary', { name: 'Detail panel' });
    expect(aside.querySelector('.detail-panel-header')).toHaveTextContent('Task');
    expect(screen.getByRole('main', { name: 'Primary view' })).toHaveStyle({ flexBasis: '60%' });
    act(() => vi.advanceTimersByTime(100));
    expect(announced('polite')).toContain('Detail panel opened');
    fireEvent.click(screen.getByRole('button', { name: 'Close detail panel' }));
    expect(screen.queryByRole('complementary')).toBeNull();
    expect(announced('polite')).toContain('Detail panel closed');
  });

  it('keeps a panel with unsaved edits open when asked to close, and announces nothing', () => {
    render(<AppLayout slots={slots} screens={screens} frame={frame} />);
    act(() => openPanel('task', 't1'));
    act(() => nav().setSecondaryUnsavedChangesActive(true));
    act(() => vi.advanceTimersByTime(7100));
    fireEvent.click(screen.getByRole('button', { name: 'Close detail panel' }));
    expect(screen.getByRole('complementary', { name: 'Detail panel' })).toBeInTheDocument();
    expect(announced('polite')).not.toContain('Detail panel closed');
  });

  it('closes the panel when the window narrows into the compact layout', () => {
    render(<AppLayout slots={slots} screens={screens} frame={frame} />);
    act(() => openPanel('task', 't1'));
    act(() => setMedia({ width: 449 }));
    expect(usePanelStore.getState().isOpen).toBe(false);
    expect(screen.queryByRole('complementary')).toBeNull();
  });

  it('keeps a panel with unsaved edits in the compact layout, filling the width unless the primary region has edits', () => {
    render(<AppLayout slots={slots} screens={screens} frame={frame} />);
    act(() => openPanel('task', 't1'));
    act(() => nav().setSecondaryUnsavedChangesActive(true));
    act(() => setMedia({ width: 400 }));
    expect(screen.getByRole('complementary', { name: 'Detail panel' })).toHaveStyle({ flexBasis: '100%' });
    expect(screen.getByRole('main', { hidden: true })).not.toBeVisible();
    expect(screen.queryByRole('separator')).toBeNull();
    act(() => nav().setUnsavedChangesActive(true));
    expect(screen.getByRole('main', { name: 'Primary view' })).toBeVisible();
    expect(screen.getByRole('separator', { name: 'Panel divider' })).toBeInTheDocument();
  });

  it('resizes with the divider keys only while both regions keep their minimum width', () => {
    render(<AppLayout slots={slots} screens={screens} frame={frame} />);
    act(() => openPanel('task', 't1'));
    rowWidth(1000);
    const divider = screen.getByRole('separator', { name: 'Panel divider' });
    expect(divider).toHaveAttribute('aria-valuenow', '40');
    fireEvent.keyDown(divider, { key: 'ArrowLeft' });
    expect(divider).toHaveAttribute('aria-valuenow', '42');
    act(() => usePanelStore.setState({ panelWidthPercent: 67 }));
    fireEvent.keyDown(divider, { key: 'ArrowLeft' });
    expect(divider).toHaveAttribute('aria-valuenow', '67');
    act(() => usePanelStore.setState({ panelWidthPercent: 29 }));
    fireEvent.keyDown(divider, { key: 'ArrowRight' });
    expect(divider).toHaveAttribute('aria-valuenow', '29');
    act(() => usePanelStore.setState({ panelWidthPercent: 30 }));
    fireEvent.keyDown(divider, { key: 'ArrowRight' });
    expect(divider).toHaveAttribute('aria-valuenow', '28');
    fireEvent.doubleClick(divider);
    expect(divider).toHaveAttribute('aria-valuenow', '40');
  });

  it('follows a drag and ignores moves that would squeeze either region', () => {
    render(<AppLayout slots={slots} screens={screens} frame={frame} />);
    act(() => openPanel('task', 't1'));
    rowWidth(1000);
    const divider = screen.getByRole('separator', { name: 'Panel divider' });
    fireEvent.pointerDown(divider, { button: 0, clientX: 600, pointerId: 1 });
    fireEvent.pointerMove(divider, { clientX: 500, pointerId: 1 });
    expect(usePanelStore.getState().panelWidthPercent).toBeCloseTo(50);
    // 70 % would leave the primary region 300 px wide.
    fireEvent.pointerMove(divider, { clientX: 300, pointerId: 1 });
    expect(usePanelStore.getState().panelWidthPercent).toBeCloseTo(50);
    // 25 % would leave the panel 250 px wide.
    fireEvent.pointerMove(divider, { clientX: 750, pointerId: 1 });
    expect(usePanelStore.getState().panelWidthPercent).toBeCloseTo(50);
    fireEvent.pointerUp(divider, { pointerId: 1 });
    fireEvent.pointerMove(divider, { clientX: 400, pointerId: 1 });
    expect(usePanelStore.getState().panelWidthPercent).toBeCloseTo(50);
  });

  it('contains a render failure in the panel to the panel', () => {
    const breaking = fakeScreens({
      task: ({ isPrimaryNavigation }) => {
        if (!isPrimaryNavigation) throw new Error('panel broke');
        return null;
      },
    });
    render(<AppLayout slots={slots} screens={breaking} frame={frame} />);
    act(() => openPanel('task', 't1'));
    const aside = screen.getByRole('complementary', { name: 'Detail panel' });
    expect(within(aside).getByRole('alert')).toHaveTextContent('Something unexpected happened. Your data is safe.');
    const primary = screen.getByRole('main', { name: 'Primary view' });
    expect(within(primary).getByRole('heading', { name: 'Daily' })).toBeInTheDocument();
    act(() => nav().navigateTo('settings'));
    expect(within(primary).getByRole('heading', { name: 'Settings' })).toBeInTheDocument();
  });

  it('draws the pieces it is given in their places', () => {
    render(<AppLayout slots={emptySlots({ sidebar: () => <nav>Sidebar</nav>, crashBanner: () => <p>Crash banner</p> })} screens={screens} frame={frame} />);
    expect(screen.getByRole('navigation')).toHaveTextContent('Sidebar');
    expect(screen.getByText('Crash banner')).toBeInTheDocument();
  });

  it('moves focus off a closed panel to what opened it, or else to the primary view', () => {
    render(<AppLayout slots={slots} screens={screens} frame={frame} />);
    const primary = screen.getByRole('main', { name: 'Primary view' });
    act(() => openPanel('task', 't1'));
    screen.getByRole('button', { name: 'Close detail panel' }).focus();
    fireEvent.click(screen.getByRole('button', { name: 'Close detail panel' }));
    expect(primary).toHaveFocus();

    const opener = within(primary).getByRole('button', { name: 'Go forward' });
    act(() => nav().navigateTo('settings'));
    act(() => nav().navigateBack());
    within(primary).getByRole('button', { name: 'Go forward' }).focus();
    act(() => openPanel('task', 't1'));
    fireEvent.click(screen.getByRole('button', { name: 'Close detail panel' }));
    expect(within(primary).getByRole('button', { name: 'Go forward' })).toHaveFocus();
    expect(opener).not.toBeInTheDocument();
  });

  it('keeps focus on the back and forward controls as the view is drawn anew', () => {
    render(<AppLayout slots={slots} screens={screens} frame={frame} />);
    const primary = screen.getByRole('main', { name: 'Primary view' });
    act(() => nav().navigateTo('settings'));
    act(() => nav().navigateTo('section-projects'));
    const control = (name: string) => within(primary).getByRole('button', { name });
    control('Go back').focus();
    fireEvent.click(control('Go back'));
    expect(within(primary).getByRole('heading', { level: 1 })).toHaveTextContent('Settings');
    expect(control('Go back')).toHaveFocus();
    // At the oldest entry "Go back" is disabled; focus goes to "Go forward".
    fireEvent.click(control('Go back'));
    expect(control('Go back')).toBeDisabled();
    expect(control('Go forward')).toHaveFocus();
  });
});
