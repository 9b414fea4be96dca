/** The sidebar's open states in local storage; a storage that fails is ignored. */

export const PROJECTS_COLLAPSED_KEY = 'sidebar:projects-collapsed';
export const ROUTINES_COLLAPSED_KEY = 'sidebar:routines-collapsed';
export const FILTERS_COLLAPSED_KEY = 'sidebar:filters-collapsed';
export const MANAGE_TAGS_OPEN_KEY = 'sidebar:manage-tags-collapsed';
export const MANAGE_FILTERS_OPEN_KEY = 'sidebar:manage-filters-collapsed';

function read(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

function write(key: string, value: string): void {
  try {
    window.localStorage.setItem(key, value);
  } catch {
    // The state only lasts for this page then.
  }
}

/** A card's collapsed state: "true" while collapsed. */
export function readCollapsed(key: string): boolean {
  return read(key) === 'true';
}

export function writeCollapsed(key: string, collapsed: boolean): void {
  write(key, collapsed ? 'true' : 'false');
}

/** A management group's open state: "1" (or "true") while open, open when nothing is stored. */
export function readGroupOpen(key: string): boolean {
  const stored = read(key);
  return stored === null || stored === '1' || stored === 'true';
}

export function writeGroupOpen(key: string, open: boolean): void {
  write(key, open ? '1' : '0');
}

export const SIDEBAR_COOKIE_MAX_AGE = 604800;

export function writeSidebarCookie(open: boolean): void {
  document.cookie = `sidebar_state=${open ? 'true' : 'false'}; path=/; max-age=${SIDEBAR_COOKIE_MAX_AGE}`;
}
