import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { hoverTooltipPosition, useHoverTooltip } from './hover-tooltip';

function TipButton({ onClick }: { onClick: () => void }) {
  const tip = useHoverTooltip('View details');
  return (
    <>
      <button
        type="button"
        aria-label="Open"
        {...tip.triggerProps}
        onClick={() => {
          tip.close();
          onClick();
        }}
      />
      {tip.tooltip}
    </>
  );
}

afterEach(() => vi.useRealTimers());

describe('hover tooltip', () => {
  it('opens on keyboard focus and describes its trigger, closes on Escape and blur, keeps the same trigger', () => {
    render(<TipButton onClick={() => {}} />);
    const button = screen.getByRole('button', { name: 'Open' });
    fireEvent.focus(button);
    const tip = screen.getByRole('tooltip');
    expect(tip).toHaveTextContent('View details');
    expect(button).toHaveAttribute('aria-describedby', tip.id);
    expect(screen.getByRole('button', { name: 'Open' })).toBe(button);
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(screen.queryByRole('tooltip')).toBeNull();
    expect(button).not.toHaveAttribute('aria-describedby');
    fireEvent.focus(button);
    fireEvent.blur(button);
    expect(screen.queryByRole('tooltip')).toBeNull();
  });

  it('opens after the hover delay, not for a touch, and a press neither opens it nor loses the click', () => {
    vi.useFakeTimers();
    const onClick = vi.fn();
    render(<TipButton onClick={onClick} />);
    const button = screen.getByRole('button', { name: 'Open' });
    fireEvent.pointerEnter(button, { pointerType: 'touch' });
    act(() => vi.advanceTimersByTime(400));
    expect(screen.queryByRole('tooltip')).toBeNull();
    fireEvent.pointerEnter(button, { pointerType: 'mouse' });
    act(() => vi.advanceTimersByTime(200));
    expect(screen.queryByRole('tooltip')).toBeNull();
    act(() => vi.advanceTimersByTime(200));
    expect(screen.getByRole('tooltip')).toHaveTextContent('View details');
    fireEvent.pointerDown(button);
    fireEvent.focus(button);
    fireEvent.click(button);
    expect(screen.queryByRole('tooltip')).toBeNull();
    expect(onClick).toHaveBeenCalledOnce();
    fireEvent.pointerLeave(button);
    fireEvent.pointerEnter(button, { pointerType: 'mouse' });
    fireEvent.pointerLeave(button);
    act(() => vi.advanceTimersByTime(400));
    expect(screen.queryByRole('tooltip')).toBeNull();
  });

  it.each([
    ['above, centred', { top: 100, bottom: 120, left: 200, width: 20 }, { top: 70, left: 160, side: 'top' }],
    ['below at the top edge', { top: 10, bottom: 30, left: 200, width: 20 }, { top: 34, left: 160, side: 'bottom' }],
    ['kept inside the left edge', { top: 100, bottom: 120, left: 0, width: 20 }, { top: 70, left: 8, side: 'top' }],
    ['kept inside the right edge', { top: 100, bottom: 120, left: 990, width: 20 }, { top: 70, left: 912, side: 'top' }],
  ])('sits %s', (_name, trigger, expected) => {
    expect(hoverTooltipPosition(trigger, { width: 100, height: 26 }, { width: 1020 })).toEqual(expected);
  });
});
