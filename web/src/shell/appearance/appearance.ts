import { useEffect, useSyncExternalStore } from 'react';
import { matchesMedia } from '../media';
import { useDyslexicFont, useFontSize, useReduceMotion, useThemePreference } from '../preferences';

export const FONT_SIZE_STEPS: Readonly<Record<string, string>> = {
  small: '14px',
  medium: '16px',
  large: '18px',
};

export const SANS_STACK = "'Geist Variable', system-ui, -apple-system, sans-serif";
export const SERIF_STACK = "'Lora Variable', Georgia, serif";
export const DYSLEXIC_STACK = 'OpenDyslexic, system-ui, -apple-system, sans-serif';

export function fontSizeStep(value: string): string {
  return Object.hasOwn(FONT_SIZE_STEPS, value) ? (FONT_SIZE_STEPS[value] as string) : '16px';
}

/** Applies font size, typeface and motion choices to the root element. */
export function useAppearance(): void {
  const fontSize = useFontSize();
  const dyslexic = useDyslexicFont();
  const reduceMotion = useReduceMotion();

  useEffect(() => {
    document.documentElement.style.setProperty('--font-size-base', fontSizeStep(fontSize));
  }, [fontSize]);

  useEffect(() => {
    const root = document.documentElement.style;
    root.setProperty('--font-family-sans', dyslexic ? DYSLEXIC_STACK : SANS_STACK);
    root.setProperty('--font-family-serif', dyslexic ? DYSLEXIC_STACK : SERIF_STACK);
  }, [dyslexic]);

  useEffect(() => {
    const classes = document.documentElement.classList;
    classes.remove('reduce-motion', 'allow-motion');
    if (reduceMotion === 'on') classes.add('reduce-motion');
    else if (reduceMotion === 'off') classes.add('allow-motion');
  }, [reduceMotion]);
}

/** Mirrors the theme preference into the root's data-theme attribute; "system" removes it. */
export function useThemeAttribute(): void {
  const theme = useThemePreference();
  useEffect(() => {
    const root = document.documentElement;
    if (theme === 'system') root.removeAttribute('data-theme');
    else root.setAttribute('data-theme', theme);
  }, [theme]);
}

const DARK_QUERY = '(prefers-color-scheme: dark)';

export function isDarkAppearance(): boolean {
  const theme = document.documentElement.getAttribute('data-theme');
  if (theme === 'dark') return true;
  return theme !== 'light' && matchesMedia(DARK_QUERY);
}

function subscribeAppearance(onChange: () => void): () => void {
  const observer = new MutationObserver(onChange);
  observer.observe(document.documentElement, { attributes: true, attributeFilter: ['data-theme'] });
  let list: MediaQueryList | null = null;
  if (typeof window.matchMedia === 'function') {
    list = window.matchMedia(DARK_QUERY);
    list.addEventListener('change', onChange);
  }
  return () => {
    observer.disconnect();
    list?.removeEventListener('change', onChange);
  };
}

/** True while the dark set of tokens is in effect. */
export function useIsDarkAppearance(): boolean {
  return useSyncExternalStore(subscribeAppearance, isDarkAppearance, () => false);
}
