import { create } from 'zustand';
import { connectPreferences } from '../shell/preferences';
import { recordAction } from './action-trail';
import {
  ensureUserPreferencesRow,
  loadUserPreferences,
  resetPreferenceSection,
  updateUserPreference,
  updateUserPreferences,
  type PreferenceField,
  type PreferenceFields,
  type PreferenceSection,
  type PreferenceValue,
  type UserPreferences,
} from './preferences';

interface PreferencesState {
  preferences: UserPreferences | null;
  hydrated: boolean;
  hydrate(): Promise<void>;
  updatePreference<K extends PreferenceField>(key: K, value: PreferenceValue<K>): Promise<void>;
  updatePreferences(fields: PreferenceFields): Promise<void>;
  resetSectionDefaults(section: PreferenceSection): Promise<void>;
}

/**
 * The loaded settings row. Every action writes first and then reads the row back, so the
 * store never shows a value the database refused.
 */
export const usePreferencesStore = create<PreferencesState>()((set) => ({
  preferences: null,
  hydrated: false,
  async hydrate() {
    await ensureUserPreferencesRow();
    const preferences = await loadUserPreferences();
    set({ preferences, hydrated: true });
  },
  async updatePreference(key, value) {
    await updateUserPreference(key, value);
    set({ preferences: await loadUserPreferences() });
    if (key === 'sidebar_mode') recordAction('toggled_sidebar');
  },
  async updatePreferences(fields) {
    await updateUserPreferences(fields);
    set({ preferences: await loadUserPreferences() });
  },
  async resetSectionDefaults(section) {
    await resetPreferenceSection(section);
    set({ preferences: await loadUserPreferences() });
  },
}));

// The shell's appearance and layout follow this store, and write through it, from the moment
// the store is loaded.
connectPreferences(usePreferencesStore, (key, value) => usePreferencesStore.getState().updatePreference(key, value as never));

export const SIDEBAR_WIDTH_FALLBACK = 256;

export function sidebarWidthFrom(value: unknown): number {
  return typeof value === 'number' && value >= 180 && value <= 400 ? value : SIDEBAR_WIDTH_FALLBACK;
}

export function sidebarModeFrom(value: unknown, compact: boolean): string {
  const mode = typeof value === 'string' && value !== '' ? value : 'expanded';
  return compact && mode === 'expanded' ? 'rail' : mode;
}

function textOr(value: unknown, fallback: string): string {
  return typeof value === 'string' && value !== '' ? value : fallback;
}

export function useShowEnergy(): boolean {
  return usePreferencesStore((s) => s.preferences?.show_energy === 1);
}

export function useFontSize(): string {
  return usePreferencesStore((s) => textOr(s.preferences?.font_size, 'medium'));
}

export function useDyslexicFont(): boolean {
  return usePreferencesStore((s) => s.preferences?.dyslexic_font === 1);
}

export function useReduceMotion(): string {
  return usePreferencesStore((s) => textOr(s.preferences?.reduce_motion, 'system'));
}

export function useSidebarWidth(): number {
  return usePreferencesStore((s) => sidebarWidthFrom(s.preferences?.sidebar_width));
}

export function useDefaultDateType(): string {
  return usePreferencesStore((s) => textOr(s.preferences?.default_date_type, 'due'));
}

/** The stored sidebar mode; the compact layout shows "expanded" as "rail". */
export function useSidebarMode(compact: boolean): string {
  return usePreferencesStore((s) => sidebarModeFrom(s.preferences?.sidebar_mode, compact));
}
