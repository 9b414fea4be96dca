import { act, fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { announced } from '../../../test/announcements';
import { setMedia } from '../../../test/media';
import { Button } from './Button';
import { CellButton, StaticCell } from './CellButton';
import { EmptyState } from './EmptyState';
import { InlineAlert } from './InlineAlert';
import { useLongPress } from './long-press';
import { getOpenSheetCount, useOpenSheetCount } from './open-sheet-count';
import { ProgressBar } from './ProgressBar';
import { Switch } from './Switch';
import { tooltipFor } from './Tooltip';

describe('interface kit', () => {
  it.each([
    [140, '100', '100%'],
    [-5, '0', '0%'],
    [37, '37', '37%'],
  ])('ProgressBar(%s) draws %s%%', (value, now, width) => {
    render(<ProgressBar value={value} label="Export" />);
    const bar = screen.getByRole('progressbar', { name: 'Export' });
    expect(bar).toHaveAttribute('aria-valuenow', now);
    expect(bar.firstElementChild).toHaveStyle({ width });
  });

  it('ProgressBar(null) is indeterminate', () => {
    render(<ProgressBar value={null} label="Export" />);
    const bar = screen.getByRole('progressbar');
    expect(bar).not.toHaveAttribute('aria-valuenow');
    expect(bar).toHaveAttribute('data-state', 'indeterminate');
  });

  it('tooltipFor gives gated text only in the compact layout', () => {
    expect(tooltipFor('rail-daily', 'Daily')).toBeUndefined();
    setMedia({ width: 449 });
    expect(tooltipFor('rail-daily', 'Daily')).toBe('Daily');
    expect(tooltipFor('not-gated', 'Daily')).toBeUndefined();
    setMedia({ width: 450 });
    expect(tooltipFor('rail-daily', 'Daily')).toBeUndefined();
  });

  it('EmptyState announces once and marks its test id', async () => {
    vi.useFakeTimers();
    const { rerender } = render(<EmptyState message="No tasks yet" />);
    rerender(<EmptyState message="Still no tasks" />);
    act(() => vi.advanceTimersByTime(100));
    expect(announced()).toEqual(['Empty']);
    expect(screen.getByTestId('empty-state')).toHaveTextContent('Still no tasks');
    vi.useRealTimers();
  });

  it.each([
    ['info', undefined, 'status'],
    ['warning', undefined, 'alert'],
    ['error', undefined, 'alert'],
    ['error', 'none', null],
  ] as const)('InlineAlert %s with role %s has role %s', (type, role, expected) => {
    render(
      <InlineAlert type={type} role={role}>
        text
      </InlineAlert>,
    );
    const alert = screen.getByTestId(`inline-alert-${type}`);
    expect(alert.getAttribute('role')).toBe(expected);
  });

  it('Switch reports the opposite state and carries its label', () => {
    const onChange = vi.fn();
    render(<Switch checked={false} onChange={onChange} label="AI access" />);
    const control = screen.getByRole('switch', { name: 'AI access' });
    expect(control).toHaveAttribute('aria-checked', 'false');
    fireEvent.click(control);
    expect(onChange).toHaveBeenCalledWith(true);
  });

  it('Button and CellButton carry their marks', () => {
    render(
      <>
        <Button variant="ghost" size="icon-sm" aria-label="Close" />
        <CellButton cell="due_date">Today</CellButton>
        <StaticCell cell="created" testId="created-static">
          Monday
        </StaticCell>
      </>,
    );
    const button = screen.getByRole('button', { name: 'Close' });
    expect(button).toHaveAttribute('data-variant', 'ghost');
    expect(button).toHaveAttribute('data-size', 'icon-sm');
    expect(button).toHaveAttribute('type', 'button');
    expect(screen.getByTestId('due_date-cell')).toHaveAttribute('data-cell', 'due_date');
    const staticCell = screen.getByTestId('created-static');
    expect(staticCell.tagName).toBe('DIV');
    expect(staticCell).toHaveAttribute('tabindex', '0');
  });

  it('long press fires after 500 ms unless the finger moves more than 10 px, and swallows the next click', () => {
    vi.useFakeTimers();
    const onLongPress = vi.fn();
    const onClick = vi.fn();
    function Target() {
      const press = useLongPress(onLongPress);
      return (
        <button
          type="button"
          onTouchStart={press.onTouchStart}
          onTouchMove={press.onTouchMove}
          onTouchEnd={press.onTouchEnd}
          onClick={(event) => {
            if (!press.consumeClick(event)) onClick();
          }}
        >
          rail
        </button>
      );
    }
    render(<Target />);
    const target = screen.getByRole('button', { name: 'rail' });
    fireEvent.touchStart(target, { touches: [{ clientX: 0, clientY: 0 }] });
    fireEvent.touchMove(target, { touches: [{ clientX: 11, clientY: 0 }] });
    act(() => vi.advanceTimersByTime(600));
    expect(onLongPress).not.toHaveBeenCalled();

    fireEvent.touchStart(target, { touches: [{ clientX: 0, clientY: 0 }] });
    fireEvent.touchMove(target, { touches: [{ clientX: 6, clientY: 6 }] });
    act(() => vi.advanceTimersByTime(500));
    expect(onLongPress).toHaveBeenCalledOnce();
    fireEvent.click(target);
    expect(onClick).not.toHaveBeenCalled();
    fireEvent.click(target);
    expect(onClick).toHaveBeenCalledOnce();
    vi.useRealTimers();
  });

  it('the open-sheet counter never goes below zero', () => {
    useOpenSheetCount.getState().dec();
    expect(getOpenSheetCount()).toBe(0);
    useOpenSheetCount.getState().inc();
    useOpenSheetCount.getState().inc();
    useOpenSheetCount.getState().dec();
    expect(getOpenSheetCount()).toBe(1);
  });
});
