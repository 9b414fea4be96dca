/**
 * What this page has read or written of each grid's stored view (its mode and filters), so that a
 * grid drawn again, or drawn by a page that read its view with its rows, draws once with it.
 * Nothing else writes these settings while a page runs; a restore or a wipe reloads the page.
 */
import type { ActiveFilter, ReadyFilter } from './grid-filter';

export type ViewMode = 'flat' | 'tree';

export interface StoredGridView {
  viewMode: ViewMode | null;
  activeFilter: ActiveFilter | null;
  readyFilter: ReadyFilter | null;
}

const known = new Map<string, StoredGridView>();
const reading = new Map<string, Promise<StoredGridView>>();

export const gridViewSlot = (entityType: string, entityId: string) => JSON.stringify([entityType, entityId]);

export function knownGridView(slot: string): StoredGridView | undefined {
  return known.get(slot);
}

export function rememberGridView(slot: string, view: StoredGridView): void {
  known.set(slot, view);
}

/** The read under way for `slot`, or the one `start` begins; a read that failed is not remembered. */
export function gridViewRead(slot: string, start: () => Promise<{ view: StoredGridView; complete: boolean }>): Promise<StoredGridView> {
  const remembered = known.get(slot);
  if (remembered) return Promise.resolve(remembered);
  const pending = reading.get(slot);
  if (pending) return pending;
  const read: Promise<StoredGridView> = start().then(({ view, complete }) => {
    if (reading.get(slot) === read) reading.delete(slot);
    // A change made while the read was out is newer than what it found.
    const current = known.get(slot);
    if (current) return current;
    if (complete) known.set(slot, view);
    return view;
  });
  reading.set(slot, read);
  return read;
}

/** As a fresh page starts. */
export function forgetGridViews(): void {
  known.clear();
  reading.clear();
}
