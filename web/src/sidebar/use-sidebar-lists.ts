import { useCallback, useEffect, useState } from 'react';
import { getDomains, type Domain } from '../domain/domains';
import { getVisibleProjects, type Project } from '../domain/projects';
import { getSavedViews, type SavedView } from '../domain/saved-views';
import { getTags, type Tag } from '../domain/tags';
import { subscribeUndoReload } from '../workspace/rows/landed-rows';
import { useNavigationStore } from '../shell/navigation/navigation-store';
import { useRefreshStore } from '../shell/notices/refresh-store';

export interface SidebarLists {
  projects: Project[];
  domains: Domain[];
  tags: Tag[];
  savedViews: SavedView[];
}

const EMPTY: SidebarLists = { projects: [], domains: [], tags: [], savedViews: [] };

async function loadLists(): Promise<SidebarLists> {
  const [projects, domains, tags, savedViews] = await Promise.all([
    getVisibleProjects(),
    getDomains(),
    getTags(),
    getSavedViews(),
  ]);
  return {
    projects: projects.filter((project) => project.status === 'active'),
    domains,
    tags: tags.filter((tag) => tag.show_in_sidebar !== 0),
    savedViews: savedViews.filter((view) => view.show_in_sidebar !== 0),
  };
}

/** The sidebar's lists, loaded together and again whenever something they show may have changed. */
export function useSidebarLists(): { lists: SidebarLists; loaded: boolean; reload: () => Promise<void> } {
  const [lists, setLists] = useState<SidebarLists>(EMPTY);
  const [loaded, setLoaded] = useState(false);
  const currentView = useNavigationStore((s) => s.currentView);
  const selectedEntityId = useNavigationStore((s) => s.selectedEntityId);
  const refreshKey = useRefreshStore((s) => s.key);
  const [undoTick, setUndoTick] = useState(0);

  const reload = useCallback(async () => {
    try {
      setLists(await loadLists());
      setLoaded(true);
    } catch (error) {
      console.error('sidebar lists failed to load:', error);
    }
  }, []);

  useEffect(() => subscribeUndoReload(() => setUndoTick((tick) => tick + 1)), []);
  useEffect(() => {
    void reload();
  }, [reload, currentView, selectedEntityId, refreshKey, undoTick]);

  return { lists, loaded, reload };
}
