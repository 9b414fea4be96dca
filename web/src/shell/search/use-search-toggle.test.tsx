import { act, renderHook } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { useSearchToggle } from './use-search-toggle';

describe('useSearchToggle', () => {
  it('toggles, stays open on presses inside and closes on a press outside', () => {
    const inside = document.createElement('div');
    const child = document.createElement('span');
    inside.append(child);
    document.body.append(inside);
    const add = vi.spyOn(document, 'addEventListener');
    const { result } = renderHook(() => useSearchToggle({ current: inside }));
    expect(result.current.searchOpen).toBe(false);
    expect(add).not.toHaveBeenCalledWith('mousedown', expect.anything());

    act(() => result.current.toggleSearch());
    expect(result.current.searchOpen).toBe(true);
    act(() => {
      child.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
    });
    expect(result.current.searchOpen).toBe(true);
    act(() => {
      document.body.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
    });
    expect(result.current.searchOpen).toBe(false);

    act(() => result.current.toggleSearch());
    act(() => result.current.toggleSearch());
    expect(result.current.searchOpen).toBe(false);
    inside.remove();
  });

  it('closes when its close key changes, and stays closed when the key comes back', () => {
    const { result, rerender } = renderHook(({ view }) => useSearchToggle({ current: null }, view), { initialProps: { view: 'daily' } });
    act(() => result.current.toggleSearch());
    rerender({ view: 'daily' });
    expect(result.current.searchOpen).toBe(true);
    rerender({ view: 'inbox' });
    expect(result.current.searchOpen).toBe(false);
    rerender({ view: 'daily' });
    expect(result.current.searchOpen).toBe(false);
  });
});
