import { createStore } from 'zustand/vanilla';
import { recordAction } from './action-trail';
import {
  loadOrCreateUserPreferences,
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
export const preferencesStore = createStore<PreferencesState>()((set) => ({
  preferences: null,
  hydrated: false,
  async hydrate() {
    const preferences = await loadOrCreateUserPreferences();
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

/** The write the screens' preference selectors make, for the composition root to connect them. */
export function writeShellPreference(key: string, value: string | number): Promise<void> {
  return preferencesStore.getState().updatePreference(key as PreferenceField, value as never);
}
