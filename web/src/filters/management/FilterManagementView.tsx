import { useEffect, useState } from 'react';
import type { UndoEntry } from '../../data';
import { evenKeys, keyBetween } from '../../domain/order-keys';
import {
  deleteSavedView,
  getSavedViews,
  renameSavedView,
  setSavedViewDailyPlanning,
  setSavedViewPosition,
  setSavedViewShowInSidebar,
  type SavedView,
} from '../../domain/saved-views';
import { useUndoStore } from '../../domain/undo-store';
import { Button } from '../../shell/kit/Button';
import { EmptyState } from '../../shell/kit/EmptyState';
import { InlineEditText } from '../../shell/kit/inline-edit';
import { ViewBody, ViewHeader } from '../../shell/layout/ViewHeader';
import { navigateTo } from '../../shell/navigation/navigation-store';
import { announce } from '../../shell/notices/announce';
import { triggerRefresh } from '../../shell/notices/refresh-store';
import { DefaultsMenu, FlagToggle, OrdinalField } from './ManagementParts';
import { byPosition, ordinalMove } from './ordinal-move';
import { useReloadKey } from './use-reload';
import { moveSavedView, setAllViewsInDailyPlanning, setAllViewsInSidebar } from './view-writes';

export const FILTERS_LOAD_FAILED = "Your filters didn't load. Try again in a moment.";

/** Views stored with old numbered positions, or none, get order keys in their present order. */
export function needsOrderKeys(views: readonly SavedView[]): boolean {
  return views.some((view) => view.position === '' || /^\d/.test(view.position));
}

async function loadViews(): Promise<SavedView[]> {
  const views = await getSavedViews();
  if (!needsOrderKeys(views)) return byPosition(views);
  const keys = evenKeys(views);
  for (const [i, view] of views.entries()) await setSavedViewPosition(view.id, keys[i] ?? '');
  return byPosition(await getSavedViews());
}

const inSidebar = (view: SavedView) => (view.show_in_sidebar ?? 1) === 1;
const inPlanning = (view: SavedView) => view.available_in_daily_planning === 1;

/** "Manage Filters": every saved view with its order, its two flags, rename and removal. */
export function FilterManagementView() {
  const [reloadKey, reload] = useReloadKey();
  const [views, setViews] = useState<SavedView[] | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    loadViews().then(
      (loaded) => {
        if (!live) return;
        setViews(loaded);
        setLoadError(null);
      },
      () => live && setLoadError(FILTERS_LOAD_FAILED),
    );
    return () => {
      live = false;
    };
  }, [reloadKey]);

  const run = async (write: Promise<{ undoEntry: UndoEntry }> | null, message: string) => {
    if (!write) return;
    try {
      useUndoStore.getState().push((await write).undoEntry);
      triggerRefresh();
      announce(message);
    } catch (error) {
      console.error('FilterManagementView write failed:', error);
    }
    reload();
  };

  const rows = views ?? [];
  const allInSidebar = rows.length > 0 && rows.every(inSidebar);
  const allInPlanning = rows.length > 0 && rows.every(inPlanning);

  const moveTo = (view: SavedView, index: number, typed: number) => {
    const move = ordinalMove(typed, index, rows);
    if (!move) return;
    const position = keyBetween(rows.find((v) => v.id === move.beforeId)?.position ?? null, rows.find((v) => v.id === move.afterId)?.position ?? null);
    void run(moveSavedView(view, position), `Item moved to position ${move.ordinal}`);
  };

  const addButton = (
    <Button size="sm" onClick={() => navigateTo('filter-new')}>
      + Add a filter
    </Button>
  );

  return (
    <section className="view-page" aria-label="Manage Filters" data-screen="filter-management">
      <ViewHeader title="Manage Filters" />
      <ViewBody>
        <div className="management-toolbar" role="group" aria-label="Manage Filters controls">
          {addButton}
          <div className="management-toolbar-end">
            <DefaultsMenu
              title="Filter Defaults"
              entries={[
                {
                  label: 'Show in sidebar',
                  checked: allInSidebar,
                  onToggle: () => void run(setAllViewsInSidebar(rows, !allInSidebar), allInSidebar ? 'All filters hidden from sidebar' : 'All filters shown in sidebar'),
                },
                {
                  label: 'Available in daily planning',
                  checked: allInPlanning,
                  onToggle: () =>
                    void run(
                      setAllViewsInDailyPlanning(rows, !allInPlanning),
                      allInPlanning ? 'All filters removed from daily planning' : 'All filters added to daily planning',
                    ),
                },
              ]}
            />
          </div>
        </div>
        {loadError !== null ? (
          <p role="alert" className="management-error">
            {loadError}
          </p>
        ) : views !== null && rows.length === 0 ? (
          <EmptyState message="No filters yet. Save a filter to see it here." action={addButton} />
        ) : (
          <div role="table" aria-label="Filters" className="management-grid" style={{ gridTemplateColumns: 'auto minmax(10rem, 20rem) auto auto auto auto' }}>
            <div role="row" className="management-row">
              <span role="columnheader" className="caption">
                #
              </span>
              <span role="columnheader" className="caption">
                Name
              </span>
              <span role="columnheader" className="caption">
                Sidebar
              </span>
              <span role="columnheader" className="caption">
                Daily plan
              </span>
              <span role="columnheader" />
              <span role="columnheader" />
            </div>
            {rows.map((view, index) => (
              <div role="row" key={view.id} className="management-row" aria-label={view.name}>
                <span role="cell" className="management-cell">
                  <OrdinalField ordinal={index + 1} onMove={(typed) => moveTo(view, index, typed)} />
                </span>
                <span role="cell" className="management-cell">
                  <InlineEditText
                    value={view.name}
                    ariaLabel={`Rename ${view.name}`}
                    onSave={(name) => run(renameSavedView(view.id, name), `Filter renamed to "${name}"`)}
                  />
                </span>
                <span role="cell" className="management-cell">
                  <FlagToggle
                    checked={inSidebar(view)}
                    label={`${view.name} shown in sidebar`}
                    onText="shown"
                    offText="hidden"
                    onToggle={() =>
                      void run(
                        setSavedViewShowInSidebar(view.id, !inSidebar(view)),
                        inSidebar(view) ? `${view.name} hidden from sidebar` : `${view.name} shown in sidebar`,
                      )
                    }
                  />
                </span>
                <span role="cell" className="management-cell">
                  <FlagToggle
                    checked={inPlanning(view)}
                    label={`${view.name} available in daily planning`}
                    onText="available in daily planning"
                    offText="not in daily planning"
                    onToggle={() =>
                      void run(
                        setSavedViewDailyPlanning(view.id, !inPlanning(view)),
                        inPlanning(view) ? `${view.name} removed from daily planning` : `${view.name} added to daily planning`,
                      )
                    }
                  />
                </span>
                <span role="cell" className="management-cell">
                  <Button variant="ghost" size="xs" aria-label={`Open filter ${view.name}`} onClick={() => navigateTo('tag-filter', view.id)}>
                    Open
                  </Button>
                </span>
                <span role="cell" className="management-cell">
                  <Button variant="ghost" size="xs" aria-label={`Delete filter ${view.name}`} onClick={() => void run(deleteSavedView(view.id), `Removed filter "${view.name}"`)}>
                    Delete
                  </Button>
                </span>
              </div>
            ))}
          </div>
        )}
      </ViewBody>
    </section>
  );
}
