/** A grid's view mode and filters, read from and written back to its view preferences. */
import { useEffect, useRef, useState } from 'react';
import { getViewPreference, setViewPreference } from '../../domain/view-preferences';
import type { ActiveFilter, ReadyFilter } from './grid-filter';

export type ViewMode = 'flat' | 'tree';

interface ViewKey {
  entityType: string;
  entityId: string;
}

const ignore = () => {};

export function useGridViewState(key: ViewKey, options: { lockedViewMode?: ViewMode | undefined; defaultActiveFilter?: ActiveFilter | undefined }) {
  const { entityType, entityId } = key;
  const { lockedViewMode, defaultActiveFilter } = options;
  const [viewMode, setViewMode] = useState<ViewMode>(lockedViewMode ?? 'flat');
  const [activeFilter, setActiveFilter] = useState<ActiveFilter>(defaultActiveFilter ?? 'active');
  const [readyFilter, setReadyFilter] = useState<ReadyFilter>('all');
  // The pair last read or written; null until both reads have settled, so nothing is written before.
  const saved = useRef<string | null>(null);

  useEffect(() => {
    let live = true;
    saved.current = null;
    if (lockedViewMode) setViewMode(lockedViewMode);
    else {
      setViewMode('flat');
      void getViewPreference(entityType, entityId, 'view_mode')
        .then((stored) => {
          if (live && (stored === 'tree' || stored === 'flat')) setViewMode(stored);
        })
        .catch(ignore);
    }
    let active: ActiveFilter = defaultActiveFilter ?? 'active';
    let ready: ReadyFilter = 'all';
    setActiveFilter(active);
    setReadyFilter(ready);
    void Promise.allSettled([
      getViewPreference(entityType, entityId, 'active_filter').then((stored) => {
        if (stored === 'active' || stored === 'all') active = stored;
      }),
      getViewPreference(entityType, entityId, 'ready_filter').then((stored) => {
        if (stored === 'ready' || stored === 'all') ready = stored;
      }),
    ]).then(() => {
      if (!live) return;
      setActiveFilter(active);
      setReadyFilter(ready);
      saved.current = JSON.stringify([active, ready]);
    });
    return () => {
      live = false;
    };
    // The default filter is a starting value, not a reason to read again.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [entityType, entityId, lockedViewMode]);

  useEffect(() => {
    const pair = JSON.stringify([activeFilter, readyFilter]);
    if (saved.current === null || saved.current === pair) return;
    saved.current = pair;
    void setViewPreference(entityType, entityId, 'active_filter', activeFilter).catch(ignore);
    void setViewPreference(entityType, entityId, 'ready_filter', readyFilter).catch(ignore);
  }, [activeFilter, readyFilter, entityType, entityId]);

  const changeViewMode = (next: ViewMode) => {
    setViewMode(next);
    void setViewPreference(entityType, entityId, 'view_mode', next).catch(ignore);
  };

  return { viewMode, changeViewMode, activeFilter, setActiveFilter, readyFilter, setReadyFilter };
}
