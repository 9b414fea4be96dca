import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { announced } from '../../../test/announcements';
import { showErrorToast, showInfoToast, showUndoToast, useToastStore } from './toast-store';
import { ToastViewport } from './ToastViewport';

const viewport = () => within(document.querySelector('[data-slot="toast-viewport"]') as HTMLElement);

beforeEach(() => {
  vi.useFakeTimers();
  // Settle the announcer's one-time start delay so each test sees lines as they are added.
  render(<ToastViewport />);
  act(() => showInfoToast('warm-up'));
  act(() => vi.advanceTimersByTime(7100));
  act(() => useToastStore.getState().dismiss());
});

afterEach(() => {
  act(() => {
    while (useToastStore.getState().current) useToastStore.getState().dismiss();
    vi.runOnlyPendingTimers();
  });
  vi.useRealTimers();
});

describe('ToastViewport', () => {
  it('announces error toasts assertively and others politely, then clears after 1 s', () => {
    act(() => showUndoToast('Deleted "Milk"', () => {}));
    expect(announced('polite')).toEqual(['Deleted "Milk"']);
    act(() => showErrorToast('Could not save'));
    expect(announced('assertive')).toEqual(['Could not save']);
    expect(useToastStore.getState().announcement).toBe('Could not save');
    act(() => vi.advanceTimersByTime(1000));
    expect(useToastStore.getState().announcement).toBeNull();
  });

  it('leaves the speaking to the announcer: the toast itself sits in no live region', () => {
    act(() => showInfoToast('Saved'));
    const card = viewport().getByText('Saved');
    expect(card.closest('[role="status"], [role="alert"], [role="log"], [aria-live]')).toBeNull();
    expect(announced('polite')).toEqual(['Saved']);
  });

  it('does not announce the same message twice within one second at the same priority', () => {
    act(() => showInfoToast('Saved'));
    act(() => vi.advanceTimersByTime(500));
    act(() => showInfoToast('Saved'));
    expect(announced('polite')).toEqual(['Saved']);
    act(() => vi.advanceTimersByTime(600));
    act(() => showInfoToast('Saved'));
    expect(announced('polite')).toEqual(['Saved', 'Saved']);
  });

  it('speaks a message once, not again when an error toast is dismissed or a queued toast comes on screen', () => {
    act(() => showErrorToast('Could not save'));
    act(() => vi.advanceTimersByTime(300));
    act(() => useToastStore.getState().dismiss());
    expect(announced('assertive')).toEqual(['Could not save']);
    expect(announced('polite')).toEqual([]);

    act(() => showUndoToast('Deleted "Milk"', () => {}));
    act(() => showInfoToast('Saved'));
    act(() => vi.advanceTimersByTime(300));
    act(() => useToastStore.getState().dismiss());
    expect(viewport().getByText('Saved')).toBeInTheDocument();
    expect(announced('polite')).toEqual(['Deleted "Milk"', 'Saved']);
  });

  it('dismisses the toast on screen with Escape and leaves Escape alone otherwise', () => {
    act(() => showInfoToast('Saved'));
    expect(viewport().getByText('Saved')).toBeInTheDocument();
    fireEvent.keyDown(document.body, { key: 'Escape' });
    expect(viewport().queryByText('Saved')).toBeNull();
    const dismiss = vi.spyOn(useToastStore.getState(), 'dismiss');
    fireEvent.keyDown(document.body, { key: 'Escape' });
    expect(dismiss).not.toHaveBeenCalled();
  });

  it('runs an action, then dismisses; the close button only dismisses', () => {
    const onUndo = vi.fn();
    const onView = vi.fn();
    act(() =>
      useToastStore.getState().show({
        priority: 'undo',
        message: 'Moved to Inbox',
        action: { label: 'Undo', onClick: onUndo },
        secondaryAction: { label: 'View', onClick: onView },
      }),
    );
    const toast = document.querySelector('[data-slot="toast"]');
    expect(toast).toHaveAttribute('data-stacked', 'true');
    const buttons = Array.from(toast?.querySelectorAll('button') ?? [], (b) => b.getAttribute('aria-label') ?? b.textContent);
    expect(buttons).toEqual(['View', 'Undo', 'Dismiss']);
    fireEvent.click(screen.getByRole('button', { name: 'Undo' }));
    expect(onUndo).toHaveBeenCalledOnce();
    expect(viewport().queryByText('Moved to Inbox')).toBeNull();

    act(() => showInfoToast('Saved'));
    fireEvent.click(screen.getByRole('button', { name: 'Dismiss' }));
    expect(viewport().queryByText('Saved')).toBeNull();
  });

  it('shows a message from the database as text', () => {
    act(() => showErrorToast('Could not delete <b onclick="x()">Milk</b>'));
    const toast = document.querySelector('[data-slot="toast"]');
    expect(toast?.querySelector('b')).toBeNull();
    expect(viewport().getByText('Could not delete <b onclick="x()">Milk</b>')).toBeInTheDocument();
  });
});
