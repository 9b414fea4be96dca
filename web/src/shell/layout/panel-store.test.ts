import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { resetShellStores } from '../../../test/stores';
import { useNavigationStore } from '../navigation/navigation-store';
import { closePanel, togglePanel } from './panel-controls';
import { hydratePanelWidth, openPanel, PANEL_WIDTH_SETTLE_MS, setPanelWidth, usePanelStore } from './panel-store';

const panel = () => usePanelStore.getState();
const setViewPreference = vi.fn(() => Promise.resolve());

beforeEach(() => {
  vi.useFakeTimers();
  resetShellStores();
  setViewPreference.mockClear();
});

afterEach(() => {
  vi.runOnlyPendingTimers();
  vi.useRealTimers();
});

describe('panel width', () => {
  it.each([
    [10, 20],
    [20, 20],
    [42.5, 42.5],
    [60, 60],
    [75, 60],
  ])('setPanelWidth(%s) keeps %s and stores it as text', (requested, kept) => {
    setPanelWidth(requested, setViewPreference);
    expect(panel().panelWidthPercent).toBe(kept);
    vi.advanceTimersByTime(PANEL_WIDTH_SETTLE_MS);
    expect(setViewPreference).toHaveBeenCalledWith('app', 'global', 'panel_width_percent', String(kept));
  });

  it('stores the width once a run of changes settles, not at every step', () => {
    for (let width = 40; width <= 50; width += 2) {
      setPanelWidth(width, setViewPreference);
      vi.advanceTimersByTime(PANEL_WIDTH_SETTLE_MS - 1);
    }
    expect(setViewPreference).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(setViewPreference).toHaveBeenCalledExactlyOnceWith('app', 'global', 'panel_width_percent', '50');
  });

  it('does not let a failed write escape', async () => {
    const failing = () => Promise.reject(new Error('database is locked'));
    expect(() => setPanelWidth(30, failing)).not.toThrow();
    await vi.advanceTimersByTimeAsync(PANEL_WIDTH_SETTLE_MS);
    expect(panel().panelWidthPercent).toBe(30);
  });

  it.each([
    ['35.5', 35.5],
    ['20', 20],
    ['75', 40],
    ['19.9', 40],
    ['wide', 40],
    ['40px', 40],
    ['', 40],
    [null, 40],
  ])('hydrates a stored %j as %s', async (stored, expected) => {
    await hydratePanelWidth(() => Promise.resolve(stored));
    expect(panel().panelWidthPercent).toBe(expected);
  });
});

describe('open, close and toggle', () => {
  it('toggle opens nothing before anything was shown, then re-opens the last view and entity', () => {
    expect(togglePanel()).toBe(false);
    expect(panel().isOpen).toBe(false);
    openPanel('task', 't1');
    expect(togglePanel()).toBe(true);
    expect(panel()).toMatchObject({ isOpen: false, secondaryView: null, lastSecondaryView: 'task', lastSecondaryEntityId: 't1' });
    expect(togglePanel()).toBe(true);
    expect(panel()).toMatchObject({ isOpen: true, secondaryView: 'task', secondaryEntityId: 't1' });
  });

  it('refuses to close over unsaved edits unless forced', () => {
    openPanel('project', 'p1');
    useNavigationStore.getState().setSecondaryUnsavedChangesActive(true);
    expect(closePanel()).toBe(false);
    expect(panel().isOpen).toBe(true);
    expect(useNavigationStore.getState().secondaryUnsavedChangesIntent).toEqual({ kind: 'close-panel' });
    expect(closePanel(true)).toBe(true);
    expect(panel().isOpen).toBe(false);
  });
});
