import { useLayoutEffect } from 'react';
import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { announced } from '../../../test/announcements';
import { LoadingState, type LoadingStateProps } from './LoadingState';

const indicator = () => document.querySelector('[data-slot="loading"]');

function renderLoading(props: Partial<LoadingStateProps> = {}) {
  const view = render(
    <LoadingState isLoading {...props}>
      <p>content</p>
    </LoadingState>,
  );
  return {
    finish: (more: Partial<LoadingStateProps> = {}) =>
      view.rerender(
        <LoadingState isLoading={false} {...props} {...more}>
          <p>content</p>
        </LoadingState>,
      ),
  };
}

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  act(() => vi.runOnlyPendingTimers());
  vi.useRealTimers();
});

describe('LoadingState', () => {
  it('never shows the indicator for a load that ends within the delay', () => {
    const onTimeout = vi.fn();
    const { finish } = renderLoading({ onTimeout });
    act(() => vi.advanceTimersByTime(999));
    finish();
    act(() => vi.advanceTimersByTime(40000));
    expect(indicator()).toBeNull();
    expect(screen.getByText('content')).toBeInTheDocument();
    expect(onTimeout).not.toHaveBeenCalled();
    expect(announced()).toEqual([]);
  });

  it('does not put the indicator over content drawn when the delay runs out as the load ends', () => {
    // The delay's timer fires after the content is drawn but before the effects that would clear it.
    function DelayRunsOutOnDraw({ drawn }: { drawn: boolean }) {
      useLayoutEffect(() => {
        if (drawn) vi.advanceTimersByTime(1000);
      }, [drawn]);
      return <button type="button">inside</button>;
    }
    const view = render(
      <LoadingState isLoading>
        <DelayRunsOutOnDraw drawn={false} />
      </LoadingState>,
    );
    act(() => vi.advanceTimersByTime(999));
    view.rerender(
      <LoadingState isLoading={false}>
        <DelayRunsOutOnDraw drawn />
      </LoadingState>,
    );
    expect(indicator()).toBeNull();
    expect(screen.getByRole('button', { name: 'inside' })).toBeInTheDocument();
    expect(announced()).toEqual([]);
  });

  it('keeps a shown indicator for its minimum time, then announces the completed label', () => {
    const { finish } = renderLoading();
    act(() => vi.advanceTimersByTime(1000));
    expect(indicator()).toHaveAttribute('aria-busy', 'true');
    expect(indicator()).toHaveAttribute('aria-label', 'Loading...');
    act(() => vi.advanceTimersByTime(100));
    finish();
    act(() => vi.advanceTimersByTime(399));
    expect(indicator()).not.toBeNull();
    act(() => vi.advanceTimersByTime(1));
    expect(indicator()).toBeNull();
    expect(screen.getByText('content')).toBeInTheDocument();
    expect(announced()).toEqual(['Loading...', 'Loaded']);
  });

  it('calls on time-out after 30 s of loading', () => {
    const onTimeout = vi.fn();
    renderLoading({ onTimeout });
    act(() => vi.advanceTimersByTime(29999));
    expect(onTimeout).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(1));
    expect(onTimeout).toHaveBeenCalledOnce();
  });

  it('offers "Stop" that cancels and announces it, and shows the stage in the progress form', () => {
    const onCancel = vi.fn();
    renderLoading({ variant: 'progress', progress: 30, stageLabel: 'Checking backups', onCancel });
    act(() => vi.advanceTimersByTime(1000));
    expect(screen.getByRole('progressbar', { name: 'Checking backups' })).toHaveAttribute('aria-valuenow', '30');
    fireEvent.click(screen.getByRole('button', { name: 'Stop' }));
    expect(onCancel).toHaveBeenCalledOnce();
    act(() => vi.advanceTimersByTime(100));
    expect(announced()).toEqual(['Loading...', 'Stopped']);
  });

  it('shows an error in place of everything', () => {
    render(
      <LoadingState isLoading error={<p>Could not load</p>}>
        <p>content</p>
      </LoadingState>,
    );
    expect(screen.getByText('Could not load')).toBeInTheDocument();
    expect(screen.queryByText('content')).toBeNull();
  });
});
