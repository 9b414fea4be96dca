/** The tag-filter view's data: what it shows for a tag, a saved view or a new filter, and its saves. */
import { useCallback, useEffect, useRef, useState } from 'react';
import { captureAnalyticsEvent } from '../../services/analytics';
import { getDomains, type Domain } from '../../domain/domains';
import { getFilterMatches, parseFilterDocument, type FilterDocument, type FilterMatchRow } from '../../domain/filters';
import { getProjectInfoBatch, getVisibleProjects, type Project, type ProjectInfo } from '../../domain/projects';
import {
  clearBrokenTerms,
  findViewsReferencing,
  getSavedView,
  getSavedViews,
  parseBrokenTerms,
  renameSavedView,
  updateSavedViewFilter,
  type BrokenTerm,
  type SavedView,
} from '../../domain/saved-views';
import { getTags, getTagsForTasks, renameTag, type Tag, type TagWithTask } from '../../domain/tags';
import { subscribeUndoApplied, undoStore } from '../../domain/undo-store';
import { announce } from '../../shell/notices/announce';
import { triggerRefresh, useRefreshStore } from '../../shell/notices/refresh-store';
import { dropBrokenPills, emptyFilter, referenceProblemText } from './save-checks';
import { countText } from '../../shell/count-text';

export type TagFilterMode = 'tag' | 'view' | 'new';

export const SAVE_FAILED = "Can't save — try again in a moment.";
export const RENAME_FAILED = "Couldn't rename that. Try again.";

/** Views already counted as applied, so the event goes out once per view shown here. */
const appliedViews = new Set<string>();

export interface TagFilterState {
  mode: TagFilterMode;
  name: string;
  filter: FilterDocument;
  dirty: boolean;
  tasks: FilterMatchRow[];
  tagsByTask: Map<string, TagWithTask[]>;
  projectInfo: Map<string, ProjectInfo>;
  tags: Tag[];
  projects: Project[];
  domains: Domain[];
  views: SavedView[];
  notices: BrokenTerm[];
  usedBy: SavedView[];
  error: string | null;
  loaded: boolean;
  /** The matches of the filter have been read at least once. */
  matchesRead: boolean;
}

function initialState(): TagFilterState {
  return {
    mode: 'new',
    name: '',
    filter: emptyFilter(),
    dirty: false,
    tasks: [],
    tagsByTask: new Map(),
    projectInfo: new Map(),
    tags: [],
    projects: [],
    domains: [],
    views: [],
    notices: [],
    usedBy: [],
    error: null,
    loaded: false,
    matchesRead: false,
  };
}

function tagPillFilter(tagId: string): FilterDocument {
  return { version: 2, root: { type: 'group', combinator: 'AND', children: [{ type: 'pill', pill: { kind: 'tag', tagId, polarity: 'include' } }] } };
}

export function useTagFilter(id: string) {
  const [state, setState] = useState<TagFilterState>(initialState);
  const baseline = useRef<FilterDocument>(emptyFilter());
  const refreshKey = useRefreshStore((s) => s.key);
  const [reloadTick, setReloadTick] = useState(0);
  const patch = (next: Partial<TagFilterState>) => setState((current) => ({ ...current, ...next }));

  useEffect(() => subscribeUndoApplied(() => setReloadTick((n) => n + 1)), []);
  const reload = useCallback(() => setReloadTick((n) => n + 1), []);

  // A new id starts over, and brings the lists the resolvers name things from.
  useEffect(() => {
    baseline.current = emptyFilter();
    setState(initialState());
    let live = true;
    void Promise.all([getVisibleProjects(), getDomains(), getSavedViews()]).then(
      ([projects, domains, views]) => live && patch({ projects, domains, views }),
      () => {},
    );
    return () => {
      live = false;
    };
  }, [id]);

  const firstLoad = useCallback(async (): Promise<Partial<TagFilterState>> => {
    const tags = await getTags();
    if (id === '') return { tags, name: 'New filter', mode: 'new', loaded: true };
    const tag = tags.find((t) => t.id === id);
    if (tag) {
      baseline.current = tagPillFilter(id);
      return { tags, name: tag.name, mode: 'tag', filter: baseline.current, loaded: true };
    }
    const view = await getSavedView(id);
    if (!view) return { tags, loaded: true };
    if (!appliedViews.has(id)) {
      appliedViews.add(id);
      void captureAnalyticsEvent('saved_filter_applied');
    }
    const stored = parseFilterDocument(view.filter_json) ?? emptyFilter();
    const usedBy = await findViewsReferencing('view', id);
    const notices = parseBrokenTerms(view.broken_terms);
    if (notices.length > 0) await clearBrokenTerms(id);
    // The notice says the pills were removed, so the edited filter goes without them. That is
    // no change of the user's, so it is the baseline too.
    const filter = dropBrokenPills(stored, notices);
    baseline.current = filter;
    return { tags, name: view.name, mode: 'view', filter, dirty: false, usedBy, notices, loaded: true };
  }, [id]);

  const laterLoad = useCallback(async (filter: FilterDocument, mode: TagFilterMode): Promise<Partial<TagFilterState>> => {
    const next: Partial<TagFilterState> = {};
    if (mode === 'tag') {
      const tags = await getTags();
      next.tags = tags;
      const tag = tags.find((t) => t.id === id);
      if (tag) next.name = tag.name;
    }
    const tasks = await getFilterMatches(filter);
    next.tasks = tasks;
    next.matchesRead = true;
    if (tasks.length > 0) {
      next.tagsByTask = await getTagsForTasks(tasks.map((task) => task.id));
      const projectIds = [...new Set(tasks.map((task) => task.project_id).filter((p): p is string => typeof p === 'string'))];
      next.projectInfo = await getProjectInfoBatch(projectIds);
      announce(countText(tasks.length, 'task', 'tasks'));
    }
    return next;
  }, [id]);

  useEffect(() => {
    let live = true;
    const run = state.loaded ? laterLoad(state.filter, state.mode) : firstLoad();
    run.then(
      (next) => live && patch(next),
      (error: unknown) => console.error('TagFilterView load failed:', error),
    );
    return () => {
      live = false;
    };
    // Loads again on every change of the filter, refresh signal, undo or redo, and change made in the grid.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [id, state.loaded, state.filter, refreshKey, reloadTick]);

  const setFilter = (filter: FilterDocument) =>
    setState((current) => ({ ...current, filter, error: null, dirty: current.mode === 'view' ? true : current.dirty }));

  /** The reference check before any save; true when the save may go on. */
  const checkBeforeSave = async (): Promise<boolean> => {
    const views = await getSavedViews();
    const problem = referenceProblemText(state.filter, state.mode === 'view' ? id : null, views);
    if (problem) patch({ error: problem });
    return problem === null;
  };

  const saveChanges = async (): Promise<boolean> => {
    try {
      if (!(await checkBeforeSave())) return false;
      const result = await updateSavedViewFilter(id, JSON.stringify(state.filter));
      undoStore.push(result.undoEntry);
      baseline.current = state.filter;
      patch({ dirty: false });
      triggerRefresh();
      announce('View updated');
      return true;
    } catch (error) {
      console.error('TagFilterView save failed:', error);
      patch({ error: SAVE_FAILED });
      announce(SAVE_FAILED, 'assertive');
      return false;
    }
  };

  const discardChanges = async (): Promise<boolean> => {
    try {
      const view = await getSavedView(id);
      const stored = (view && parseFilterDocument(view.filter_json)) ?? emptyFilter();
      baseline.current = stored;
      patch({ filter: stored, dirty: false, error: null });
      announce('Changes discarded');
      return true;
    } catch {
      return false;
    }
  };

  const rename = async (text: string): Promise<void> => {
    const name = text.trim();
    if (name === '') return;
    try {
      const result = state.mode === 'view' ? await renameSavedView(id, name) : await renameTag(id, name);
      undoStore.push(result.undoEntry);
      patch({ name: state.mode === 'tag' ? name.toLowerCase() : name });
      triggerRefresh();
      announce(`Renamed to "${name}"`);
    } catch {
      announce(RENAME_FAILED, 'assertive');
    }
  };

  return {
    state,
    reload,
    setFilter,
    checkBeforeSave,
    saveChanges,
    discardChanges,
    rename,
    dismissNotices: () => patch({ notices: [] }),
  };
}
