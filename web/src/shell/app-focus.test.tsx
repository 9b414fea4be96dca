import { renderHook } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { useOnAppFocus } from './app-focus';

function setVisibility(state: DocumentVisibilityState): void {
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => state });
  document.dispatchEvent(new Event('visibilitychange'));
}

describe('useOnAppFocus', () => {
  it('calls the latest callback on focus and when the page becomes visible, and stops when unmounted', () => {
    const first = vi.fn();
    const second = vi.fn();
    const { rerender, unmount } = renderHook(({ callback }) => useOnAppFocus(callback), { initialProps: { callback: first } });
    window.dispatchEvent(new Event('focus'));
    expect(first).toHaveBeenCalledTimes(1);
    rerender({ callback: second });
    setVisibility('hidden');
    setVisibility('visible');
    expect(second).toHaveBeenCalledTimes(1);
    expect(first).toHaveBeenCalledTimes(1);
    unmount();
    window.dispatchEvent(new Event('focus'));
    setVisibility('visible');
    expect(second).toHaveBeenCalledTimes(1);
  });
});
