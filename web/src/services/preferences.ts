import { z } from 'zod';
import { query, systemMutate, type SqlParam } from '../data';

/** The single settings row (id 1) as the database returns it. */
export type UserPreferences = {
  id: number;
  display_name: string | null;
  auth_user_id: string | null;
  auth_email: string | null;
  auth_status: string;
  show_energy: number;
  current_energy: string | null;
  stretch_count_threshold: number;
  stretch_time_threshold: number;
  time_increment_minutes: number;
  show_ai_labels: number;
  last_backup_at: string | null;
  consecutive_backup_failures: number;
  last_sidebar_selection: string | null;
  dismissed_discovery_features: string | null;
  default_tag_inheritance: number;
  default_tag_sidebar: number;
  default_date_type: string;
  sidebar_collapsed: number;
  theme: string;
  font_size: string;
  dyslexic_font: number;
  reduce_motion: string;
  first_launch_complete: number;
  tour_completed: number;
  tone_register: string;
  notifications_enabled: number;
  show_saved_views_in_sidebar: number;
  sidebar_width: number | null;
  mobile_sidebar_mode: string;
  sidebar_mode: string;
  last_opened_at: string | null;
  archive_after_days: number;
  last_archive_run: string | null;
  filter_hint_dismissed: number;
  ai_access_enabled: number;
  ai_last_contact_at: string | null;
  analytics_enabled: number;
  analytics_agreed_at: string | null;
  analytics_install_id: string | null;
  tutorial_seeded: number;
  created_at: string;
  updated_at: string;
};

const whole = (min: number, max?: number) => {
  const base = z.number().int().min(min);
  return max === undefined ? base : base.max(max);
};
const flag = () => whole(0, 1);
const oneOf = <const T extends readonly [string, ...string[]]>(values: T) => z.enum(values);
const textOrNull = () => z.string().nullable();

const UUID_TEXT = /^[0-9a-f]{8}-[0-9a-f]{4}-[1-8][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/i;
const NIL_UUID = '00000000-0000-0000-0000-000000000000';
const MAX_UUID = 'ffffffff-ffff-ffff-ffff-ffffffffffff';
const uuidOrNull = () =>
  z
    .string()
    .refine((text) => UUID_TEXT.test(text) || text === NIL_UUID || text === MAX_UUID, {
      message: 'expected a UUID text',
    })
    .nullable();

/** The 36 columns this module may write, each with the values it accepts. */
export const PREFERENCE_FIELD_SCHEMAS = {
  display_name: textOrNull(),
  show_energy: flag(),
  current_energy: oneOf(['low', 'medium', 'high']).nullable(),
  stretch_count_threshold: whole(1, 20),
  stretch_time_threshold: whole(60, 720),
  time_increment_minutes: whole(5, 60),
  show_ai_labels: flag(),
  default_tag_inheritance: flag(),
  default_tag_sidebar: flag(),
  default_date_type: oneOf(['due', 'planned']),
  sidebar_collapsed: flag(),
  theme: oneOf(['system', 'light', 'dark']),
  font_size: oneOf(['small', 'medium', 'large']),
  dyslexic_font: flag(),
  reduce_motion: oneOf(['system', 'on', 'off']),
  tone_register: oneOf(['neutral', 'encouraging', 'minimal', 'celebratory']),
  notifications_enabled: flag(),
  show_saved_views_in_sidebar: flag(),
  sidebar_width: whole(180, 400),
  mobile_sidebar_mode: oneOf(['hidden', 'rail']),
  sidebar_mode: oneOf(['hidden', 'rail', 'expanded']),
  first_launch_complete: flag(),
  tour_completed: flag(),
  auth_email: textOrNull(),
  auth_status: oneOf(['anonymous', 'authenticated']),
  archive_after_days: whole(1, 31),
  last_archive_run: textOrNull(),
  filter_hint_dismissed: flag(),
  consecutive_backup_failures: whole(0),
  last_backup_at: textOrNull(),
  ai_access_enabled: flag(),
  ai_last_contact_at: textOrNull(),
  analytics_enabled: flag(),
  analytics_agreed_at: textOrNull(),
  analytics_install_id: uuidOrNull(),
  tutorial_seeded: flag(),
} as const satisfies Record<string, z.ZodType>;

export type PreferenceField = keyof typeof PREFERENCE_FIELD_SCHEMAS;
export type PreferenceValue<K extends PreferenceField> = z.infer<(typeof PREFERENCE_FIELD_SCHEMAS)[K]>;
export type PreferenceFields = { [K in PreferenceField]?: PreferenceValue<K> };

/** What resetting each settings section writes. */
export const PREFERENCE_SECTION_DEFAULTS = {
  energy: { show_energy: 1, stretch_count_threshold: 5, stretch_time_threshold: 300, time_increment_minutes: 10 },
  task_defaults: { default_tag_inheritance: 1, default_date_type: 'due' },
  appearance: { theme: 'system', font_size: 'medium', dyslexic_font: 0, reduce_motion: 'system' },
  communication: { tone_register: 'neutral', notifications_enabled: 0 },
} as const satisfies Record<string, PreferenceFields>;

export type PreferenceSection = keyof typeof PREFERENCE_SECTION_DEFAULTS;

function has(table: object, key: string): boolean {
  return Object.prototype.hasOwnProperty.call(table, key);
}

/** Checks one column and value; fails with the unknown name or the validator's error. */
function checkedValue(key: string, value: unknown): SqlParam {
  if (!has(PREFERENCE_FIELD_SCHEMAS, key)) throw new Error(`Unknown preference field: ${key}`);
  const result = PREFERENCE_FIELD_SCHEMAS[key as PreferenceField].safeParse(value);
  if (!result.success) {
    const reason = result.error.issues[0]?.message ?? 'invalid value';
    throw new Error(`Invalid value for preference ${key}: ${reason}`);
  }
  return value as SqlParam;
}

export async function loadUserPreferences(): Promise<UserPreferences | null> {
  const rows = await query<UserPreferences>('preferences.select_user_preferences', []);
  return rows[0] ?? null;
}

/** The row with every default. */
async function createUserPreferencesRow(): Promise<void> {
  await systemMutate('preferences.op_misc', []);
}

export async function ensureUserPreferencesRow(): Promise<void> {
  if ((await loadUserPreferences()) === null) await createUserPreferencesRow();
}

/** The settings row; a file without one gets it first. A row already there is read once. */
export async function loadOrCreateUserPreferences(): Promise<UserPreferences | null> {
  const stored = await loadUserPreferences();
  if (stored !== null) return stored;
  await createUserPreferencesRow();
  return loadUserPreferences();
}

export async function updateUserPreference<K extends PreferenceField>(key: K, value: PreferenceValue<K>): Promise<void> {
  const checked = checkedValue(key, value);
  await systemMutate('preferences.update_user_preferences', [checked], { key });
}

/** Writes several columns in one statement, or none of them when any is refused. */
export async function updateUserPreferences(fields: PreferenceFields): Promise<void> {
  const names = Object.keys(fields);
  if (names.length === 0) return;
  const values = names.map((name) => checkedValue(name, (fields as Record<string, unknown>)[name]));
  await systemMutate('preferences.update_user_preferences_2', values, { set_clause: names.join(',') });
}

export async function resetPreferenceSection(section: PreferenceSection): Promise<void> {
  if (!has(PREFERENCE_SECTION_DEFAULTS, section)) throw new Error(`Unknown settings section: ${section}`);
  await updateUserPreferences(PREFERENCE_SECTION_DEFAULTS[section]);
}
