import { act, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setMedia } from '../../../test/media';
import { RouteNoticeOverlay } from './RouteNoticeOverlay';
import { fireRoutineRefreshNotice, useRouteNoticeStore } from './route-notice-store';

const overlay = () => document.querySelector('[data-slot="route-notice"]');

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  act(() => useRouteNoticeStore.getState().dismiss());
  vi.useRealTimers();
});

describe('RouteNoticeOverlay', () => {
  it('holds for 900 ms, fades for 300 ms and is gone after that', () => {
    render(<RouteNoticeOverlay />);
    act(() => fireRoutineRefreshNotice());
    expect(overlay()).toHaveTextContent('Nice work — routine refreshed');
    expect(overlay()).toHaveAttribute('data-state', 'in');
    act(() => vi.advanceTimersByTime(1199));
    expect(overlay()).toHaveAttribute('data-state', 'in');
    act(() => vi.advanceTimersByTime(1));
    expect(overlay()).toHaveAttribute('data-state', 'out');
    act(() => vi.advanceTimersByTime(300));
    expect(overlay()).toBeNull();
  });

  it('restarts the timing for a second notice, so the first never fades on its own', () => {
    render(<RouteNoticeOverlay />);
    act(() => useRouteNoticeStore.getState().show('first'));
    act(() => vi.advanceTimersByTime(800));
    act(() => useRouteNoticeStore.getState().show('second'));
    act(() => vi.advanceTimersByTime(1100));
    expect(overlay()).toHaveTextContent('second');
    expect(overlay()).toHaveAttribute('data-state', 'in');
    act(() => vi.advanceTimersByTime(400));
    expect(overlay()).toBeNull();
  });

  it('skips the fade when the system asks for reduced motion', () => {
    setMedia({ reducedMotion: true });
    render(<RouteNoticeOverlay />);
    act(() => fireRoutineRefreshNotice());
    act(() => vi.advanceTimersByTime(900));
    expect(overlay()).toBeNull();
  });
});
