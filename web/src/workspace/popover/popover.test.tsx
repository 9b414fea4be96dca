import { act, fireEvent, render, screen } from '@testing-library/react';
import { useRef } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { showEveryElement } from '../../../test/shown';
import { openPopoverCount, setToastEscape } from '../../shell/kit/escape-stack';
import { PopoverWithTrigger, TRIGGER_REQUIRED } from './PopoverWithTrigger';

function Nested() {
  return (
    <PopoverWithTrigger ariaLabel="Outer" trigger={<button type="button" aria-label="Open outer">Outer</button>}>
      <button type="button">First</button>
      <PopoverWithTrigger ariaLabel="Inner" trigger={<button type="button" aria-label="Open inner">Inner</button>}>
        <button type="button">Inside inner</button>
      </PopoverWithTrigger>
    </PopoverWithTrigger>
  );
}

/** A menu item that closes its popover and then, as "Rename" does, focuses something else. */
function HandsOn() {
  const elsewhere = useRef<HTMLButtonElement>(null);
  return (
    <>
      <PopoverWithTrigger ariaLabel="Menu" trigger={<button type="button" aria-label="Open menu">Menu</button>}>
        {(close) => (
          <>
            <button type="button" onClick={close}>
              Just close
            </button>
            <button
              type="button"
              onClick={() => {
                close();
                elsewhere.current?.focus();
              }}
            >
              Go elsewhere
            </button>
          </>
        )}
      </PopoverWithTrigger>
      <button type="button" ref={elsewhere}>
        Elsewhere
      </button>
    </>
  );
}

const settle = () => act(async () => new Promise((resolve) => setTimeout(resolve, 0)));

describe('popovers and the Escape stack', () => {
  it('Escape closes only the newest popover and hands focus to its trigger', async () => {
    render(<Nested />);
    fireEvent.click(screen.getByRole('button', { name: 'Open outer' }));
    await settle();
    expect(screen.getByRole('dialog', { name: 'Outer' })).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'First' })).toHaveFocus();
    const innerTrigger = screen.getByRole('button', { name: 'Open inner' });
    expect(innerTrigger).toHaveAttribute('aria-haspopup', 'dialog');
    fireEvent.click(innerTrigger);
    await settle();
    expect(innerTrigger).toHaveAttribute('aria-expanded', 'true');
    expect(openPopoverCount()).toBe(2);

    const escape = new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true });
    const heard = vi.fn();
    document.body.addEventListener('keydown', heard);
    act(() => {
      screen.getByRole('button', { name: 'Inside inner' }).dispatchEvent(escape);
    });
    document.body.removeEventListener('keydown', heard);
    expect(escape.defaultPrevented).toBe(true);
    expect(heard).not.toHaveBeenCalled();
    expect(screen.queryByRole('dialog', { name: 'Inner' })).toBeNull();
    expect(screen.getByRole('dialog', { name: 'Outer' })).toBeInTheDocument();
    expect(innerTrigger).toHaveFocus();

    fireEvent.keyDown(innerTrigger, { key: 'Escape' });
    await settle();
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(screen.getByRole('button', { name: 'Open outer' })).toHaveFocus();
    expect(openPopoverCount()).toBe(0);
  });

  it('a press inside a popover opened later keeps the earlier one open; a press outside closes both', async () => {
    render(
      <>
        <Nested />
        <p>Elsewhere</p>
      </>,
    );
    fireEvent.click(screen.getByRole('button', { name: 'Open outer' }));
    await settle();
    fireEvent.click(screen.getByRole('button', { name: 'Open inner' }));
    await settle();
    fireEvent.mouseDown(screen.getByRole('button', { name: 'Inside inner' }));
    expect(screen.getByRole('dialog', { name: 'Outer' })).toBeInTheDocument();
    fireEvent.mouseDown(screen.getByText('Elsewhere'));
    fireEvent.mouseUp(screen.getByText('Elsewhere'));
    await settle();
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('Tab past the last element closes the popover onto its trigger', async () => {
    render(<Nested />);
    fireEvent.click(screen.getByRole('button', { name: 'Open outer' }));
    await settle();
    fireEvent.keyDown(screen.getByRole('button', { name: 'First' }), { key: 'ArrowDown' });
    expect(screen.getByRole('button', { name: 'Open inner' })).toHaveFocus();
    fireEvent.keyDown(screen.getByRole('button', { name: 'Open inner' }), { key: 'Tab' });
    await settle();
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(screen.getByRole('button', { name: 'Open outer' })).toHaveFocus();
  });

  it('with no popover open, Escape goes to the toast and is marked as settled', () => {
    const dismiss = vi.fn();
    setToastEscape(dismiss);
    const escape = new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true });
    document.body.dispatchEvent(escape);
    setToastEscape(null);
    expect(dismiss).toHaveBeenCalledTimes(1);
    expect(escape.defaultPrevented).toBe(true);
    const later = new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true });
    document.body.dispatchEvent(later);
    expect(later.defaultPrevented).toBe(false);
  });

  it('refuses a trigger that is not one element', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(() => render(<PopoverWithTrigger ariaLabel="x" trigger={'text' as never}>x</PopoverWithTrigger>)).toThrow(TRIGGER_REQUIRED);
  });

  it('a close gives focus back to the trigger only when focus went with the popover', async () => {
    const hideAgain = showEveryElement();
    try {
      render(<HandsOn />);
      const trigger = screen.getByRole('button', { name: 'Open menu' });
      for (const [item, focused] of [
        ['Just close', 'Open menu'],
        ['Go elsewhere', 'Elsewhere'],
      ]) {
        trigger.focus();
        fireEvent.click(trigger);
        await settle();
        const button = screen.getByRole('button', { name: item });
        button.focus();
        fireEvent.click(button);
        await settle();
        expect(screen.queryByRole('dialog')).toBeNull();
        expect(screen.getByRole('button', { name: focused })).toHaveFocus();
      }
    } finally {
      hideAgain();
    }
  });
});
