import { act, render, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { setMedia } from '../../../test/media';
import { connectPreferences, updatePreference } from '../preferences';
import { adaptColorForDark } from './adapt-color';
import { fontSizeStep, useAppearance, useIsDarkAppearance, useThemeAttribute } from './appearance';

function Root() {
  useAppearance();
  useThemeAttribute();
  return null;
}

const root = document.documentElement;

/** A store of the test's own that keeps the row in memory, as the real one keeps it in the database. */
function connectMemoryPreferences(): () => void {
  let state: { preferences: Record<string, unknown> } = { preferences: {} };
  const listeners = new Set<(next: { preferences: unknown }) => void>();
  return connectPreferences(
    { getState: () => state, subscribe: (listener) => (listeners.add(listener), () => listeners.delete(listener)) },
    async (key, value) => {
      state = { preferences: { ...state.preferences, [key]: value } };
      listeners.forEach((listener) => listener(state));
    },
  );
}

afterEach(() => {
  root.removeAttribute('data-theme');
  root.removeAttribute('style');
  root.className = '';
});

describe('adaptColorForDark', () => {
  it.each([
    ['#3b82f6', true, false, 'oklch(0.65 0.150 259.8)'],
    ['#f59e0b', true, false, '#f59e0b'],
    ['#f59e0b', true, true, '#f59e0b'],
    ['#22c55e', true, false, '#22c55e'],
    ['#22c55e', true, true, 'oklch(0.75 0.150 149.6)'],
    ['#3b82f6', false, false, '#3b82f6'],
    // Very dark colours also lose some chroma.
    ['#1e1b4b', true, false, 'oklch(0.65 0.073 281.3)'],
  ])('%s (dark %s, strong %s) gives %s', (color, dark, strong, expected) => {
    expect(adaptColorForDark(color, dark, strong)).toBe(expected);
  });
});

describe('appearance preferences', () => {
  it.each([
    ['small', '14px'],
    ['medium', '16px'],
    ['large', '18px'],
    ['huge', '16px'],
  ])('font size %s is %s', (value, px) => {
    expect(fontSizeStep(value)).toBe(px);
  });

  it('applies defaults, then follows font size, typeface, motion and theme changes', async () => {
    const disconnect = connectMemoryPreferences();
    render(<Root />);
    expect(root.style.getPropertyValue('--font-size-base')).toBe('16px');
    expect(root.style.getPropertyValue('--font-family-sans')).toContain("'Geist Variable'");
    expect(root.hasAttribute('data-theme')).toBe(false);
    expect(root.classList.length).toBe(0);

    await act(async () => {
      await updatePreference('font_size', 'large');
      await updatePreference('dyslexic_font', 1);
      await updatePreference('reduce_motion', 'on');
      await updatePreference('theme', 'dark');
    });
    expect(root.style.getPropertyValue('--font-size-base')).toBe('18px');
    expect(root.style.getPropertyValue('--font-family-sans')).toBe('OpenDyslexic, system-ui, -apple-system, sans-serif');
    expect(root.style.getPropertyValue('--font-family-serif')).toBe('OpenDyslexic, system-ui, -apple-system, sans-serif');
    expect([...root.classList]).toEqual(['reduce-motion']);
    expect(root.getAttribute('data-theme')).toBe('dark');

    await act(async () => {
      await updatePreference('reduce_motion', 'off');
      await updatePreference('theme', 'system');
      await updatePreference('dyslexic_font', 0);
    });
    expect([...root.classList]).toEqual(['allow-motion']);
    expect(root.hasAttribute('data-theme')).toBe(false);
    expect(root.style.getPropertyValue('--font-family-serif')).toBe("'Lora Variable', Georgia, serif");
    disconnect();
  });

  it('reads a connected preferences store and its defaults while it has no row', () => {
    let listener: ((state: { preferences: unknown }) => void) | undefined;
    const disconnect = connectPreferences(
      { getState: () => ({ preferences: null }), subscribe: (l) => ((listener = l), () => (listener = undefined)) },
      async () => {},
    );
    render(<Root />);
    expect(root.style.getPropertyValue('--font-size-base')).toBe('16px');
    act(() => listener?.({ preferences: { font_size: 'small', theme: 'light' } }));
    expect(root.style.getPropertyValue('--font-size-base')).toBe('14px');
    expect(root.getAttribute('data-theme')).toBe('light');
    disconnect();
    expect(listener).toBeUndefined();
  });
});

describe('useIsDarkAppearance', () => {
  it('follows the system unless light is chosen, and the choice of dark', async () => {
    const { result } = renderHook(() => useIsDarkAppearance());
    expect(result.current).toBe(false);
    act(() => setMedia({ dark: true }));
    expect(result.current).toBe(true);
    await act(async () => root.setAttribute('data-theme', 'light'));
    expect(result.current).toBe(false);
    act(() => setMedia({ dark: false }));
    await act(async () => root.setAttribute('data-theme', 'dark'));
    expect(result.current).toBe(true);
  });
});
