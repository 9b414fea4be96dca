import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { resetShellStores } from '../../../test/stores';
import {
  showErrorToast,
  showInfoToast,
  showSuccessToast,
  showUndoToast,
  useToastStore,
  type ToastPriority,
} from './toast-store';

const show = (priority: ToastPriority, message: string) => useToastStore.getState().show({ priority, message });
const state = () => useToastStore.getState();

beforeEach(() => {
  vi.useFakeTimers();
  resetShellStores();
});

afterEach(() => {
  while (state().current) state().dismiss();
  useToastStore.setState({ announcement: null });
  vi.useRealTimers();
});

describe('toast priority', () => {
  it('numbers toasts from 1 and gives each the default duration of its priority', () => {
    // Whatever ran before: a store put back to its start numbers like a fresh page.
    show('info', 'from an earlier test');
    state().dismiss();
    resetShellStores();
    show('info', 'first');
    expect(state().current).toMatchObject({ id: '1', duration: 6000 });
    show('undo', 'second');
    expect(state().current).toMatchObject({ id: '2', duration: 8000 });
    show('error', 'third');
    expect(state().current).toMatchObject({ id: '3', duration: 10000 });
  });

  it.each<[ToastPriority, ToastPriority, 'replaces' | 'queues']>([
    ['info', 'info', 'replaces'],
    ['info', 'undo', 'replaces'],
    ['info', 'error', 'replaces'],
    ['undo', 'undo', 'replaces'],
    ['undo', 'error', 'replaces'],
    ['error', 'error', 'replaces'],
    ['undo', 'info', 'queues'],
    ['error', 'info', 'queues'],
    ['error', 'undo', 'queues'],
  ])('a %s toast on screen: a new %s toast %s it', (onScreen, incoming, outcome) => {
    show(onScreen, 'on screen');
    show(incoming, 'incoming');
    if (outcome === 'replaces') {
      expect(state().current?.message).toBe('incoming');
      expect(state().queue).toEqual([]);
      // The replaced toast is gone for good.
      state().dismiss();
      expect(state().current).toBeNull();
    } else {
      expect(state().current?.message).toBe('on screen');
      expect(state().queue.map((t) => t.message)).toEqual(['incoming']);
    }
  });

  it('brings a queued toast on screen when the one above it ends, with its full duration', () => {
    showUndoToast('Task deleted', () => {});
    vi.advanceTimersByTime(5000);
    showInfoToast('Saved');
    expect(state().current?.message).toBe('Task deleted');
    vi.advanceTimersByTime(3000);
    expect(state().current?.message).toBe('Saved');
    vi.advanceTimersByTime(5999);
    expect(state().current?.message).toBe('Saved');
    vi.advanceTimersByTime(1);
    expect(state().current).toBeNull();
  });

  it('restarts the one timer when a toast is replaced', () => {
    showInfoToast('one');
    vi.advanceTimersByTime(5000);
    showInfoToast('two');
    vi.advanceTimersByTime(5000);
    expect(state().current?.message).toBe('two');
    vi.advanceTimersByTime(1000);
    expect(state().current).toBeNull();
  });

  it('announces a queued toast when it is queued, not when it comes on screen', () => {
    showErrorToast('Could not save');
    showInfoToast('Saved elsewhere');
    expect(state().announcement).toBe('Saved elsewhere');
    state().clearAnnouncement();
    state().dismiss();
    expect(state().current?.message).toBe('Saved elsewhere');
    expect(state().announcement).toBeNull();
  });

  it('gives each helper its fields', () => {
    const onUndo = vi.fn();
    showSuccessToast('Your data was restored from the backup.');
    expect(state().current).toMatchObject({ priority: 'info', duration: 5000 });
    showUndoToast('Deleted "Milk"', onUndo);
    expect(state().current).toMatchObject({ priority: 'undo', duration: 8000, action: { label: 'Undo' } });
    state().current?.action?.onClick();
    expect(onUndo).toHaveBeenCalledOnce();
    const restore = { label: 'Restore again', onClick: () => {} };
    showErrorToast('Restore failed', restore, 20000);
    expect(state().current).toMatchObject({ priority: 'error', duration: 20000, action: restore });
  });
});
