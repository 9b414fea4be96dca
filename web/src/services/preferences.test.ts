import { renderHook } from '@testing-library/react';
import { act } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { Database, Identifiers, SqlParam } from '../data';

interface Write {
  operation: string;
  params: readonly SqlParam[];
  identifiers: Identifiers | undefined;
}

let writes: Write[];
let db: Database;
let prefs: typeof import('./preferences');
let store: typeof import('./preferences-store');
let trail: typeof import('./action-trail');

// The in-page database runs the same registered operations on real SQL, migrated the same way.
beforeEach(async () => {
  vi.resetModules();
  const [{ createWebDatabase, useEngineLoader }, { nodeEngine }, data, migrations] = await Promise.all([
    import('../data/browser-db/web-database'),
    import('../data/testing/node-engine'),
    import('../data'),
    import('../data/migrations'),
  ]);
  useEngineLoader(nodeEngine);
  const web = await createWebDatabase();
  writes = [];
  db = {
    select: (operation, params, identifiers) => web.select(operation, params, identifiers),
    execute: (operation, params = [], identifiers) => {
      writes.push({ operation, params, identifiers });
      return web.execute(operation, params, identifiers);
    },
    close: () => web.close(),
  };
  await data.initDatabase(db);
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  await migrations.runMigrations('none');
  writes = [];
  [prefs, store, trail] = await Promise.all([import('./preferences'), import('./preferences-store'), import('./action-trail')]);
});

async function hydrated() {
  await store.preferencesStore.getState().hydrate();
  writes = [];
  return store.preferencesStore.getState();
}

describe('the preferences row', () => {
  it('is created with every default when missing', async () => {
    expect(await prefs.loadUserPreferences()).toBeNull();
    const state = await hydrated();
    expect(state.hydrated).toBe(true);
    const { created_at, updated_at, ...row } = state.preferences ?? ({} as Record<string, unknown>);
    expect(created_at).toMatch(/^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$/);
    expect(updated_at).toBe(created_at);
    expect(row).toEqual({
      id: 1,
      display_name: null,
      auth_user_id: null,
      auth_email: null,
      auth_status: 'anonymous',
      show_energy: 1,
      current_energy: null,
      stretch_count_threshold: 5,
      stretch_time_threshold: 300,
      time_increment_minutes: 10,
      show_ai_labels: 1,
      last_backup_at: null,
      consecutive_backup_failures: 0,
      last_sidebar_selection: null,
      dismissed_discovery_features: null,
      default_tag_inheritance: 1,
      default_tag_sidebar: 0,
      default_date_type: 'due',
      sidebar_collapsed: 0,
      theme: 'system',
      font_size: 'medium',
      dyslexic_font: 0,
      reduce_motion: 'system',
      first_launch_complete: 0,
      tour_completed: 0,
      tone_register: 'neutral',
      notifications_enabled: 0,
      show_saved_views_in_sidebar: 1,
      sidebar_width: null,
      mobile_sidebar_mode: 'hidden',
      sidebar_mode: 'expanded',
      last_opened_at: null,
      archive_after_days: 1,
      last_archive_run: null,
      filter_hint_dismissed: 0,
      ai_access_enabled: 0,
      ai_last_contact_at: null,
      analytics_enabled: 0,
      analytics_agreed_at: null,
      analytics_install_id: null,
      tutorial_seeded: 0,
    });
  });

  it('is not inserted again when it exists', async () => {
    await hydrated();
    await store.preferencesStore.getState().hydrate();
    expect(writes).toEqual([]);
  });
});

describe('writes', () => {
  it('may write exactly the columns the two write operations accept', async () => {
    const { REGISTRY } = await import('../data/generated/registry');
    const writable = Object.keys(prefs.PREFERENCE_FIELD_SCHEMAS);
    expect(writable).toHaveLength(36);
    for (const operation of ['preferences.update_user_preferences', 'preferences.update_user_preferences_2']) {
      expect(REGISTRY[operation]?.identifierSlots[0]?.allowed).toEqual(writable);
    }
  });

  it.each([
    ['sidebar_width', 400, true],
    ['sidebar_width', 180, true],
    ['sidebar_width', 401, false],
    ['sidebar_width', 179, false],
    ['sidebar_width', null, false],
    ['sidebar_width', 250.5, false],
    ['stretch_time_threshold', Number.POSITIVE_INFINITY, false],
    ['stretch_count_threshold', Number.NaN, false],
    ['show_energy', true, false],
    ['show_energy', 2, false],
    ['consecutive_backup_failures', 100000, true],
    ['consecutive_backup_failures', -1, false],
    ['theme', 'dark', true],
    ['theme', 'Dark', false],
    ['current_energy', null, true],
    ['current_energy', 'extreme', false],
    ['display_name', 'Ana', true],
    ['display_name', 5, false],
    ['analytics_install_id', '0190A3B4-1C2D-7E8F-9A0B-1C2D3E4F5A6B', true],
    ['analytics_install_id', '00000000-0000-0000-0000-000000000000', true],
    ['analytics_install_id', 'ffffffff-ffff-ffff-ffff-ffffffffffff', true],
    ['analytics_install_id', '0190a3b4-1c2d-9e8f-9a0b-1c2d3e4f5a6b', false],
    ['analytics_install_id', '0190a3b4-1c2d-7e8f-7a0b-1c2d3e4f5a6b', false],
    ['analytics_install_id', 'install-1', false],
    ['analytics_install_id', null, true],
  ])('%s = %j is %s', async (key, value, accepted) => {
    await hydrated();
    const write = store.preferencesStore.getState().updatePreference(key as never, value as never);
    if (accepted) {
      await write;
      expect(store.preferencesStore.getState().preferences?.[key as 'theme']).toBe(value);
      expect(writes).toEqual([{ operation: 'preferences.update_user_preferences', params: [value], identifiers: { key } }]);
    } else {
      await expect(write).rejects.toThrow(`Invalid value for preference ${key}`);
      expect(writes).toEqual([]);
    }
  });

  it('refuses a column it may not write before touching the database', async () => {
    await hydrated();
    await expect(store.preferencesStore.getState().updatePreference('last_sidebar_selection' as never, 'x' as never)).rejects.toThrow(
      'Unknown preference field: last_sidebar_selection',
    );
    await expect(prefs.updateUserPreferences({ theme: 'dark', updated_at: 'now' } as never)).rejects.toThrow(
      'Unknown preference field: updated_at',
    );
    expect(writes).toEqual([]);
  });

  it('writes several columns in one statement, or none when any is refused', async () => {
    const before = await hydrated();
    await expect(before.updatePreferences({ theme: 'dark', font_size: 'huge' as never })).rejects.toThrow(
      'Invalid value for preference font_size',
    );
    expect(writes).toEqual([]);
    expect(store.preferencesStore.getState().preferences?.theme).toBe('system');

    await before.updatePreferences({ font_size: 'large', theme: 'dark' });
    expect(writes).toEqual([
      { operation: 'preferences.update_user_preferences_2', params: ['large', 'dark'], identifiers: { set_clause: 'font_size,theme' } },
    ]);
    expect(store.preferencesStore.getState().preferences).toMatchObject({ font_size: 'large', theme: 'dark' });
  });

  it('makes no write for no fields and still reloads the row', async () => {
    const state = await hydrated();
    await db.execute('preferences.update_user_preferences', ['dark'], { key: 'theme' });
    writes = [];
    await state.updatePreferences({});
    expect(writes).toEqual([]);
    expect(store.preferencesStore.getState().preferences?.theme).toBe('dark');
  });

  it('resets a section in one statement and leaves the other columns alone', async () => {
    const state = await hydrated();
    await state.updatePreferences({ show_energy: 0, stretch_count_threshold: 9, theme: 'dark', default_tag_sidebar: 1 });
    writes = [];
    await state.resetSectionDefaults('energy');
    expect(writes).toEqual([
      {
        operation: 'preferences.update_user_preferences_2',
        params: [1, 5, 300, 10],
        identifiers: { set_clause: 'show_energy,stretch_count_threshold,stretch_time_threshold,time_increment_minutes' },
      },
    ]);
    expect(store.preferencesStore.getState().preferences).toMatchObject({
      show_energy: 1,
      stretch_count_threshold: 5,
      theme: 'dark',
      default_tag_sidebar: 1,
    });
    await expect(state.resetSectionDefaults('sidebar' as never)).rejects.toThrow('Unknown settings section: sidebar');
  });

  it('records the sidebar toggle after each written sidebar mode, not after a refused one', async () => {
    const state = await hydrated();
    trail.clearActionTrail();
    await state.updatePreference('sidebar_mode', 'rail');
    await state.updatePreference('sidebar_mode', 'rail');
    await expect(state.updatePreference('sidebar_mode', 'wide' as never)).rejects.toThrow();
    await state.updatePreference('theme', 'light');
    expect(trail.getActionTrail().map((entry) => entry.label)).toEqual(['toggled_sidebar', 'toggled_sidebar']);
  });

  it('keeps the loaded row when the database refuses a write', async () => {
    const state = await hydrated();
    const loaded = state.preferences;
    db.execute = () => Promise.reject('database is locked');
    await expect(state.updatePreference('theme', 'dark')).rejects.toBe('database is locked');
    expect(store.preferencesStore.getState().preferences).toBe(loaded);
  });

  it('leaves hydrated false when hydrate fails', async () => {
    db.select = () => Promise.reject('no such table: user_preferences');
    await expect(store.preferencesStore.getState().hydrate()).rejects.toBe('no such table: user_preferences');
    expect(store.preferencesStore.getState()).toMatchObject({ hydrated: false, preferences: null });
  });
});

describe('the shell adapter', () => {
  it('draws the defaults and refuses writes until connected, then follows the store and writes through it', async () => {
    const shell = await import('../shell/preferences');
    await hydrated();
    expect(shell.currentThemePreference()).toBe('system');
    await expect(shell.updatePreference('theme', 'dark')).rejects.toThrow(`${shell.PREFERENCES_NOT_CONNECTED}: theme was not saved`);
    expect(writes).toEqual([]);

    shell.connectPreferences(store.preferencesStore, store.writeShellPreference);
    await shell.updatePreference('theme', 'dark');
    expect(writes).toEqual([{ operation: 'preferences.update_user_preferences', params: ['dark'], identifiers: { key: 'theme' } }]);
    expect(shell.currentThemePreference()).toBe('dark');
    await shell.updatePreference('sidebar_mode', 'hidden');
    expect(trail.getActionTrail().at(-1)?.label).toBe('toggled_sidebar');
  });
});

describe('selector hooks, read through the shell from this store', () => {
  let shell: typeof import('../shell/preferences');

  beforeEach(async () => {
    shell = await import('../shell/preferences');
    shell.connectPreferences(store.preferencesStore, store.writeShellPreference);
  });

  function set(row: Record<string, unknown> | null): void {
    act(() => {
      store.preferencesStore.setState({ preferences: row as never });
    });
  }

  it('answer their defaults before hydration and follow the row', () => {
    const energy = renderHook(() => shell.useShowEnergy());
    const font = renderHook(() => shell.useFontSize());
    const dyslexic = renderHook(() => shell.useDyslexicFont());
    const motion = renderHook(() => shell.useReduceMotion());
    const dateType = renderHook(() => shell.useDefaultDateType());
    expect([energy, font, dyslexic, motion, dateType].map((hook) => hook.result.current)).toEqual([
      false,
      'medium',
      false,
      'system',
      'due',
    ]);
    set({ show_energy: 1, font_size: 'large', dyslexic_font: 1, reduce_motion: 'on', default_date_type: 'planned' });
    expect([energy, font, dyslexic, motion, dateType].map((hook) => hook.result.current)).toEqual([
      true,
      'large',
      true,
      'on',
      'planned',
    ]);
    // Empty text is no value: the default holds, the same rule for every text field.
    set({ show_energy: 0, font_size: '', reduce_motion: '', default_date_type: '' });
    expect([energy, font, motion, dateType].map((hook) => hook.result.current)).toEqual([false, 'medium', 'system', 'due']);
  });

  it.each([
    [null, 256],
    [400, 400],
    [401, 256],
    [179, 256],
    ['300', 256],
  ])('reads a stored sidebar width of %j as %i', (width, expected) => {
    set({ sidebar_width: width });
    expect(renderHook(() => shell.useSidebarWidth()).result.current).toBe(expected);
  });

  it.each([
    ['hidden', true, 'hidden'],
    ['expanded', true, 'rail'],
    ['expanded', false, 'expanded'],
    [undefined, true, 'rail'],
    ['rail', false, 'rail'],
    ['', false, 'expanded'],
  ])('reads sidebar mode %j with compact %s as %s', (mode, compact, expected) => {
    set({ sidebar_mode: mode });
    expect(renderHook(() => shell.useSidebarMode(compact)).result.current).toBe(expected);
  });
});
