/** A grid's view mode and filters, read from and written back to its view preferences. */
import { useEffect, useRef, useState } from 'react';
import { getViewPreference, setViewPreference } from '../../domain/view-preferences';
import type { ActiveFilter, ReadyFilter } from './grid-filter';
import { gridViewRead, gridViewSlot, knownGridView, rememberGridView, type StoredGridView, type ViewMode } from './grid-view-memory';

export type { StoredGridView, ViewMode } from './grid-view-memory';

interface ViewKey {
  entityType: string;
  entityId: string;
}

interface GridView {
  viewMode: ViewMode;
  activeFilter: ActiveFilter;
  readyFilter: ReadyFilter;
}

const ignore = () => {};
const NOTHING_STORED: StoredGridView = { viewMode: null, activeFilter: null, readyFilter: null };
const FIELD_KEYS = { viewMode: 'view_mode', activeFilter: 'active_filter', readyFilter: 'ready_filter' } as const;

async function readStoredGridView(entityType: string, entityId: string): Promise<{ view: StoredGridView; complete: boolean }> {
  let complete = true;
  const read = (key: string) =>
    getViewPreference(entityType, entityId, key).catch(() => {
      complete = false;
      return null;
    });
  const [mode, active, ready] = await Promise.all([read(FIELD_KEYS.viewMode), read(FIELD_KEYS.activeFilter), read(FIELD_KEYS.readyFilter)]);
  return {
    view: {
      viewMode: mode === 'tree' || mode === 'flat' ? mode : null,
      activeFilter: active === 'active' || active === 'all' ? active : null,
      readyFilter: ready === 'ready' || ready === 'all' ? ready : null,
    },
    complete,
  };
}

/**
 * The grid's stored view, read once a page. A page that shows a grid awaits this with its rows, so
 * the grid's first frame is already in its stored mode with its stored filters.
 */
export function loadGridView(entityType: string, entityId: string): Promise<StoredGridView> {
  return gridViewRead(gridViewSlot(entityType, entityId), () => readStoredGridView(entityType, entityId));
}

/**
 * `readsStored` is false for a grid that lets the user change neither its mode nor its filters:
 * it draws at once in its defaults. Any other grid draws its rows only once `settled`.
 */
export function useGridViewState(
  key: ViewKey,
  options: { lockedViewMode?: ViewMode | undefined; defaultActiveFilter?: ActiveFilter | undefined; readsStored: boolean },
) {
  const { entityType, entityId } = key;
  const { lockedViewMode, defaultActiveFilter, readsStored } = options;
  const slot = gridViewSlot(entityType, entityId);
  const identity = `${slot}|${lockedViewMode ?? ''}|${defaultActiveFilter ?? ''}|${readsStored}`;
  const viewOf = (stored: StoredGridView): GridView => ({
    viewMode: lockedViewMode ?? stored.viewMode ?? 'flat',
    activeFilter: stored.activeFilter ?? defaultActiveFilter ?? 'active',
    readyFilter: stored.readyFilter ?? 'all',
  });
  const start = () => {
    const stored = readsStored ? knownGridView(slot) : NOTHING_STORED;
    return { identity, view: viewOf(stored ?? NOTHING_STORED), settled: stored !== undefined };
  };
  const [state, setState] = useState(start);
  let current = state;
  // Another grid's view never shows for a moment under this one's key.
  if (state.identity !== identity) {
    current = start();
    setState(current);
  }
  // Two changes in one event each build on the one before.
  const latest = useRef(current);
  latest.current = current;

  const settled = current.settled;
  useEffect(() => {
    if (settled) return;
    let live = true;
    void loadGridView(entityType, entityId).then((stored) => {
      if (live) setState((now) => (now.identity === identity && !now.settled ? { identity, view: viewOf(stored), settled: true } : now));
    });
    return () => {
      live = false;
    };
    // The identity names everything the read depends on.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [identity, settled]);

  const change = <F extends keyof GridView>(field: F, value: GridView[F]) => {
    const before = latest.current;
    if (before.identity !== identity || before.view[field] === value) return;
    latest.current = { ...before, view: { ...before.view, [field]: value } };
    setState(latest.current);
    const remembered = knownGridView(slot);
    if (remembered) rememberGridView(slot, { ...remembered, [field]: value });
    void setViewPreference(entityType, entityId, FIELD_KEYS[field], value).catch(ignore);
  };

  return {
    ...current.view,
    settled: current.settled,
    changeViewMode: (next: ViewMode) => change('viewMode', next),
    setActiveFilter: (next: ActiveFilter) => change('activeFilter', next),
    setReadyFilter: (next: ReadyFilter) => change('readyFilter', next),
  };
}
