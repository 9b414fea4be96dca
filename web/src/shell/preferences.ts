import { create } from 'zustand';

/**
 * The preference row as the screens read it: the one set of selectors over the settings row.
 * The composition root connects the preferences store, which owns the real row; until then the
 * shell draws the defaults below and refuses writes, which would otherwise be lost.
 */
export interface ShellPreferenceValues {
  theme: string;
  font_size: string;
  dyslexic_font: number;
  reduce_motion: string;
  sidebar_mode: string;
  sidebar_width: number | null;
  show_energy: number;
  default_date_type: string;
}

export type ShellPreferenceKey = keyof ShellPreferenceValues;

type PreferenceRow = Partial<ShellPreferenceValues> & Record<string, unknown>;

interface PreferenceSnapshot {
  preferences: PreferenceRow | null;
}

/** What a real preferences store must offer to be connected. */
export interface PreferenceSource {
  getState(): { preferences: unknown };
  subscribe(listener: (state: { preferences: unknown }) => void): () => void;
}

export type PreferenceUpdater = (key: ShellPreferenceKey, value: string | number) => Promise<void>;

const usePreferenceSnapshot = create<PreferenceSnapshot>(() => ({ preferences: null }));

export const PREFERENCES_NOT_CONNECTED = 'Preferences are not connected to a store';

function refuseUpdate(key: ShellPreferenceKey): Promise<void> {
  return Promise.reject(new Error(`${PREFERENCES_NOT_CONNECTED}: ${key} was not saved`));
}

let update: PreferenceUpdater = refuseUpdate;
let disconnect: (() => void) | null = null;

function asRow(value: unknown): PreferenceRow | null {
  return typeof value === 'object' && value !== null ? (value as PreferenceRow) : null;
}

/**
 * Makes the shell follow a real preferences store. Returns a function that goes back to the
 * defaults, with writes refused again.
 */
export function connectPreferences(source: PreferenceSource, updater: PreferenceUpdater): () => void {
  disconnect?.();
  usePreferenceSnapshot.setState({ preferences: asRow(source.getState().preferences) });
  const unsubscribe = source.subscribe((state) => {
    usePreferenceSnapshot.setState({ preferences: asRow(state.preferences) });
  });
  update = updater;
  const thisDisconnect = () => {
    unsubscribe();
    if (disconnect === thisDisconnect) {
      disconnect = null;
      update = refuseUpdate;
      usePreferenceSnapshot.setState({ preferences: null });
    }
  };
  disconnect = thisDisconnect;
  return thisDisconnect;
}

export function updatePreference(key: ShellPreferenceKey, value: string | number): Promise<void> {
  return update(key, value);
}

export const SIDEBAR_WIDTH_DEFAULT = 256;
export const SIDEBAR_WIDTH_MIN = 180;
export const SIDEBAR_WIDTH_MAX = 400;

function read<K extends ShellPreferenceKey>(key: K): ShellPreferenceValues[K] | undefined {
  const row = usePreferenceSnapshot.getState().preferences;
  return row ? (row[key] as ShellPreferenceValues[K] | undefined) : undefined;
}

/** A stored text, or the default when there is none (no row, no value, or empty text). */
function textOr(value: unknown, fallback: string): string {
  return typeof value === 'string' && value !== '' ? value : fallback;
}

export function useThemePreference(): string {
  return usePreferenceSnapshot((s) => textOr(s.preferences?.theme, 'system'));
}

export function useShowEnergy(): boolean {
  return usePreferenceSnapshot((s) => s.preferences?.show_energy === 1);
}

export function useFontSize(): string {
  return usePreferenceSnapshot((s) => textOr(s.preferences?.font_size, 'medium'));
}

export function useDyslexicFont(): boolean {
  return usePreferenceSnapshot((s) => s.preferences?.dyslexic_font === 1);
}

export function useReduceMotion(): string {
  return usePreferenceSnapshot((s) => textOr(s.preferences?.reduce_motion, 'system'));
}

export function useDefaultDateType(): string {
  return usePreferenceSnapshot((s) => textOr(s.preferences?.default_date_type, 'due'));
}

export function sidebarWidthOf(value: unknown): number {
  return typeof value === 'number' && value >= SIDEBAR_WIDTH_MIN && value <= SIDEBAR_WIDTH_MAX
    ? value
    : SIDEBAR_WIDTH_DEFAULT;
}

export function useSidebarWidth(): number {
  return usePreferenceSnapshot((s) => sidebarWidthOf(s.preferences?.sidebar_width));
}

export function sidebarModeOf(value: unknown, compact: boolean): string {
  const mode = textOr(value, 'expanded');
  return compact && mode === 'expanded' ? 'rail' : mode;
}

/** The effective sidebar mode: "expanded" reads as "rail" in the compact layout. */
export function useSidebarMode(compact: boolean): string {
  return usePreferenceSnapshot((s) => sidebarModeOf(s.preferences?.sidebar_mode, compact));
}

/** Current theme outside React (for code that runs before the first render). */
export function currentThemePreference(): string {
  return textOr(read('theme'), 'system');
}
