import { act, fireEvent, render, screen } from '@testing-library/react';
import { useRef, useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { announced } from '../../../test/announcements';
import { useEditFocusReturn } from './inline-edit';
import { useLongPressTooltip } from './long-press';

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  act(() => vi.runOnlyPendingTimers());
  vi.useRealTimers();
});

function DateCell() {
  const [editing, setEditing] = useState(false);
  const displayRef = useRef<HTMLButtonElement>(null);
  const focus = useEditFocusReturn(displayRef);
  const leave = (fromBlur: boolean) => focus.onLeave(() => setEditing(false), 'Due date saved', { fromBlur });
  return (
    <>
      {editing ? (
        <input
          aria-label="Due date"
          autoFocus
          onKeyDown={(event) => event.key === 'Enter' && leave(false)}
          onBlur={() => leave(true)}
        />
      ) : (
        <button
          ref={displayRef}
          type="button"
          onClick={() => {
            setEditing(true);
            focus.onEnter('Editing due date');
          }}
        >
          Today
        </button>
      )}
      <button type="button">elsewhere</button>
    </>
  );
}

describe('useEditFocusReturn', () => {
  it('puts focus back on the display when the editor took it away, and announces both ends', () => {
    render(<DateCell />);
    fireEvent.click(screen.getByRole('button', { name: 'Today' }));
    fireEvent.keyDown(screen.getByRole('textbox', { name: 'Due date' }), { key: 'Enter' });
    expect(screen.getByRole('button', { name: 'Today' })).toHaveFocus();
    act(() => vi.advanceTimersByTime(100));
    expect(announced()).toEqual(['Editing due date', 'Due date saved']);
  });

  it('waits a turn after a blur and leaves focus where the user moved it', () => {
    render(<DateCell />);
    fireEvent.click(screen.getByRole('button', { name: 'Today' }));
    const elsewhere = screen.getByRole('button', { name: 'elsewhere' });
    elsewhere.focus();
    expect(screen.getByRole('textbox')).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(0));
    expect(screen.queryByRole('textbox')).toBeNull();
    expect(screen.getByRole('button', { name: 'Today' })).not.toHaveFocus();
  });

  it('drops a pending leave when the component goes away', () => {
    const { unmount } = render(<DateCell />);
    fireEvent.click(screen.getByRole('button', { name: 'Today' }));
    fireEvent.blur(screen.getByRole('textbox'));
    unmount();
    act(() => vi.advanceTimersByTime(100));
    // A leave that still ran would announce its message.
    expect(announced()).toEqual(['Editing due date']);
  });
});

function RailButton({ onClick }: { onClick: () => void }) {
  const tip = useLongPressTooltip(onClick);
  return (
    <>
      <button
        type="button"
        ref={(node) => {
          tip.triggerRef.current = node;
        }}
        {...tip.triggerProps}
      >
        Daily
      </button>
      {tip.open && <span role="tooltip">Daily</span>}
      <p>outside</p>
    </>
  );
}

describe('useLongPressTooltip', () => {
  it('opens on a long touch, swallows the click after it, and closes on a press outside or losing focus', () => {
    const onClick = vi.fn();
    render(<RailButton onClick={onClick} />);
    const button = screen.getByRole('button', { name: 'Daily' });
    fireEvent.touchStart(button, { touches: [{ clientX: 5, clientY: 5 }] });
    act(() => vi.advanceTimersByTime(500));
    expect(screen.getByRole('tooltip')).toBeInTheDocument();
    fireEvent.click(button);
    expect(onClick).not.toHaveBeenCalled();
    fireEvent.pointerDown(button);
    expect(screen.getByRole('tooltip')).toBeInTheDocument();
    fireEvent.pointerDown(screen.getByText('outside'));
    expect(screen.queryByRole('tooltip')).toBeNull();

    fireEvent.touchStart(button, { touches: [{ clientX: 5, clientY: 5 }] });
    act(() => vi.advanceTimersByTime(500));
    fireEvent.blur(window);
    expect(screen.queryByRole('tooltip')).toBeNull();
    fireEvent.click(button);
    fireEvent.click(button);
    expect(onClick).toHaveBeenCalledOnce();
  });
});
