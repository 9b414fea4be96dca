import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { resetShellStores } from '../../../test/stores';
import { usePanelStore } from '../layout/panel-store';
import { NAV_HISTORY_LIMIT, useNavigationStore } from './navigation-store';
import { followNavigation } from './navigation-trail';

const nav = () => useNavigationStore.getState();
const recordAction = vi.fn();
const captureAnalyticsEvent = vi.fn();
let stopFollowing: () => void;

beforeEach(() => {
  resetShellStores();
  recordAction.mockReset();
  captureAnalyticsEvent.mockReset();
  stopFollowing = followNavigation({ recordAction, captureAnalyticsEvent });
});

afterEach(() => stopFollowing());

describe('history', () => {
  it('keeps the last 50 entries; Back 50 times reaches the oldest and a further Back does nothing', () => {
    for (let i = 1; i <= 60; i++) nav().navigateTo('task', `t${i}`);
    expect(nav().backStack).toHaveLength(NAV_HISTORY_LIMIT);
    expect(nav().backStack[0]?.entityId).toBe('t10');
    for (let i = 0; i < 50; i++) nav().navigateBack();
    expect(nav().selectedEntityId).toBe('t10');
    expect(nav().forwardStack).toHaveLength(50);
    recordAction.mockClear();
    nav().navigateBack();
    expect(nav().selectedEntityId).toBe('t10');
    expect(recordAction).not.toHaveBeenCalled();
  });

  it('moves back and forward, restoring archive mode and clearing the new-entity and planning flags', () => {
    nav().navigateTo('project', 'p1', { archiveMode: true });
    nav().navigateTo('project', 'p2', { isNew: true });
    nav().setOpenPlanning(true);
    expect(nav()).toMatchObject({ isNewEntity: true, entityType: 'project', archiveMode: false });
    nav().navigateBack();
    expect(nav()).toMatchObject({
      currentView: 'project',
      selectedEntityId: 'p1',
      archiveMode: true,
      isNewEntity: false,
      openPlanning: false,
    });
    nav().navigateForward();
    expect(nav()).toMatchObject({ selectedEntityId: 'p2', archiveMode: false, isNewEntity: false });
  });

  it('empties the forward stack on a new navigation, and does not de-duplicate', () => {
    nav().navigateTo('settings');
    nav().navigateBack();
    expect(nav().forwardStack).toHaveLength(1);
    nav().navigateTo('daily');
    expect(nav().forwardStack).toEqual([]);
    nav().navigateTo('daily');
    expect(nav().backStack.map((e) => e.view)).toEqual(['daily', 'daily']);
  });

  it('records the trail and analytics for labelled views only; Back and Forward record no event', () => {
    nav().navigateTo('settings');
    expect(recordAction).toHaveBeenCalledWith('opened_settings');
    expect(captureAnalyticsEvent).toHaveBeenCalledExactlyOnceWith('view_opened', { view: 'opened_settings' });
    nav().navigateBack();
    nav().navigateForward();
    expect(recordAction.mock.calls.map((c) => c[0])).toEqual(['opened_settings', 'navigated_back', 'navigated_forward']);
    expect(captureAnalyticsEvent).toHaveBeenCalledOnce();
    nav().navigateTo('inbox');
    expect(captureAnalyticsEvent).toHaveBeenLastCalledWith('view_opened', { view: 'opened_project_detail' });
  });

  it.each([
    ['project', 'project'],
    ['inbox', 'project'],
    ['routine', 'routine'],
    ['task', 'task'],
    ['tag-filter', 'tag'],
    ['settings', null],
  ] as const)('gives %s the entity type %s unless one is passed', (view, type) => {
    nav().navigateTo(view, 'x');
    expect(nav().entityType).toBe(type);
    nav().navigateTo(view, 'x', { entityType: 'routine' });
    expect(nav().entityType).toBe('routine');
  });
});

describe('held navigation for unsaved edits', () => {
  it('stores the intent; cancel stays, proceed performs it', () => {
    nav().setUnsavedChangesActive(true);
    nav().navigateTo('settings');
    expect(nav().currentView).toBe('daily');
    expect(nav().unsavedChangesIntent).toEqual({ kind: 'navigate', view: 'settings', entityId: null, options: {} });
    nav().resolveUnsavedChangesIntent('cancel');
    expect(nav()).toMatchObject({ currentView: 'daily', unsavedChangesIntent: null });

    nav().navigateTo('task', 't1');
    nav().resolveUnsavedChangesIntent('proceed');
    expect(nav()).toMatchObject({ currentView: 'task', selectedEntityId: 't1', unsavedChangesIntent: null });
  });

  it('holds Back and Forward too, and proceeds without asking again', () => {
    nav().navigateTo('settings');
    nav().setUnsavedChangesActive(true);
    nav().navigateBack();
    expect(nav()).toMatchObject({ currentView: 'settings', unsavedChangesIntent: { kind: 'back' } });
    nav().resolveUnsavedChangesIntent('proceed');
    expect(nav().currentView).toBe('daily');
    nav().navigateForward();
    expect(nav().unsavedChangesIntent).toEqual({ kind: 'forward' });
    nav().resolveUnsavedChangesIntent('proceed');
    expect(nav().currentView).toBe('settings');
  });

  it('drops a pending intent when the screen reports no unsaved edits', () => {
    nav().setUnsavedChangesActive(true);
    nav().navigateTo('settings');
    nav().setUnsavedChangesActive(false);
    expect(nav().unsavedChangesIntent).toBeNull();
    nav().resolveUnsavedChangesIntent('proceed');
    expect(nav().currentView).toBe('daily');
  });

  it('only clears a close intent; the window-close guard acts on it', () => {
    useNavigationStore.setState({ unsavedChangesActive: true, unsavedChangesIntent: { kind: 'close' } });
    nav().resolveUnsavedChangesIntent('proceed');
    expect(nav()).toMatchObject({ currentView: 'daily', unsavedChangesIntent: null, backStack: [] });
  });

  it('keeps the detail panel separate: a secondary navigation opens the panel unless it holds edits', () => {
    nav().setUnsavedChangesActive(true);
    nav().navigateTo('task', 't1', { target: 'secondary' });
    expect(usePanelStore.getState()).toMatchObject({ isOpen: true, secondaryView: 'task', secondaryEntityId: 't1' });
    expect(nav()).toMatchObject({ currentView: 'daily', backStack: [] });
    expect(recordAction).not.toHaveBeenCalled();

    nav().setSecondaryUnsavedChangesActive(true);
    nav().navigateTo('task', 't2', { target: 'secondary' });
    expect(usePanelStore.getState().secondaryEntityId).toBe('t1');
    nav().resolveSecondaryUnsavedChangesIntent('proceed');
    expect(usePanelStore.getState().secondaryEntityId).toBe('t2');
  });

  it('asks before the panel closes while it holds edits; proceeding closes it', () => {
    nav().navigateTo('task', 't1', { target: 'secondary' });
    nav().setSecondaryUnsavedChangesActive(true);
    expect(nav().requestClosePanel()).toBe(false);
    expect(nav().secondaryUnsavedChangesIntent).toEqual({ kind: 'close-panel' });
    nav().resolveSecondaryUnsavedChangesIntent('proceed');
    expect(usePanelStore.getState().isOpen).toBe(false);
  });
});

describe('welcome-back hold', () => {
  it('holds a navigation, raises the nudge, and carries it out on request', () => {
    nav().setWelcomeBackActive(true);
    nav().navigateTo('project', 'p1');
    expect(nav()).toMatchObject({
      currentView: 'daily',
      backStack: [],
      showStaleNudge: true,
      pendingNavigation: { view: 'project', entityId: 'p1', entityType: 'project' },
    });
    nav().executePendingNavigation();
    expect(nav()).toMatchObject({
      currentView: 'project',
      selectedEntityId: 'p1',
      entityType: 'project',
      welcomeBackActive: false,
      showStaleNudge: false,
      pendingNavigation: null,
    });
  });

  it('dismissing the nudge drops the held navigation but keeps the hold', () => {
    nav().setWelcomeBackActive(true);
    nav().navigateTo('settings');
    nav().dismissStaleNudge();
    expect(nav()).toMatchObject({ welcomeBackActive: true, showStaleNudge: false, pendingNavigation: null });
    nav().executePendingNavigation();
    expect(nav().currentView).toBe('daily');
  });

  it('does not stop Back and Forward', () => {
    nav().navigateTo('settings');
    nav().setWelcomeBackActive(true);
    nav().navigateBack();
    expect(nav().currentView).toBe('daily');
  });
});
