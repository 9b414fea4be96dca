import { searchFTS, type ProjectSearchHit, type TaskSearchHit } from '../domain/search';
import { hostErrorMessage } from '../bridge/host-error';
import { countText } from '../shell/count-text';
import { announce } from '../shell/notices/announce';

export const SEARCH_MIN_CHARS = 2;
export const SEARCH_DEBOUNCE_MS = 150;
export const SEARCH_UNAVAILABLE = 'Search is temporarily unavailable';

export interface PaletteSearchResults {
  projects: ProjectSearchHit[];
  tasks: TaskSearchHit[];
}

/** A database without the full-text tables has no search, and says nothing about it. */
export function isSearchMissing(error: unknown): boolean {
  const message = hostErrorMessage(error);
  return message.includes('no such table') || message.includes('fts5');
}

/** Projects and tasks for the palette; null when the search failed. */
export async function searchForPalette(query: string): Promise<PaletteSearchResults | null> {
  try {
    const { projects, tasks } = await searchFTS(query);
    announce(countText(projects.length + tasks.length, 'result', 'results'), 'polite');
    return { projects, tasks };
  } catch (error) {
    if (!isSearchMissing(error)) announce(SEARCH_UNAVAILABLE, 'polite');
    return null;
  }
}
