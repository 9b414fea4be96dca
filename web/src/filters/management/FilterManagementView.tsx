import { useEffect, useState } from 'react';
import type { UndoEntry } from '../../data';
import { evenKeys } from '../../domain/order-keys';
import {
  deleteSavedView,
  getSavedViews,
  renameSavedView,
  setSavedViewDailyPlanning,
  setSavedViewPosition,
  setSavedViewShowInSidebar,
  type SavedView,
} from '../../domain/saved-views';
import { undoStore } from '../../domain/undo-store';
import { Button } from '../../shell/kit/Button';
import { EmptyState } from '../../shell/kit/EmptyState';
import { InlineEditText } from '../../shell/kit/inline-edit';
import { navigateTo } from '../../shell/navigation/navigation-store';
import { announce } from '../../shell/notices/announce';
import { triggerRefresh } from '../../shell/notices/refresh-store';
import { ManagementScreen, NO_SORT } from './ManagementScreen';
import { DefaultsMenu, FlagToggle, OrdinalCell, RowEndButton, rowsReplacement, SidebarToggle } from './ManagementParts';
import { byPosition, ordinalMove } from './ordinal-move';
import { screenRegistry } from './screen-columns';
import { useReloadKey } from './use-reload';
import { moveSavedViewBetween, setAllViewsInDailyPlanning, setAllViewsInSidebar } from './view-writes';

// Filter rows keep their stored order: their headers do not sort.
const FILTER_REGISTRY = screenRegistry('inherit', false);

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

  /** Pushes the write's undo entry and reloads; a null message announces nothing (the list spoke already). */
  const run = async (write: Promise<{ undoEntry: UndoEntry }> | null, message: string | null) => {
    if (!write) return;
    try {
      undoStore.push((await write).undoEntry);
      triggerRefresh();
      if (message !== null) announce(message);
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
    void run(moveSavedViewBetween(rows, view.id, move.beforeId, move.afterId), `Item moved to position ${move.ordinal}`);
  };

  const reorder = (movedId: string, beforeId: string | null, afterId: string | null) => {
    if (rows.some((v) => v.id === movedId)) void run(moveSavedViewBetween(rows, movedId, beforeId, afterId), null);
  };

  const addButton = (
    <Button size="sm" onClick={() => navigateTo('filter-new')}>
      + Add a filter
    </Button>
  );

  const renderCell = (view: SavedView, columnId: string, index: number, compact: boolean) => {
    switch (columnId) {
      case 'ordinal':
        return <OrdinalCell ordinal={index + 1} onMove={(typed) => moveTo(view, index, typed)} />;
      case 'name':
        return <InlineEditText value={view.name} ariaLabel={`Rename ${view.name}`} onSave={(name) => run(renameSavedView(view.id, name), `Filter renamed to "${name}"`)} />;
      case 'sidebar': {
        const on = inSidebar(view);
        return <SidebarToggle name={view.name} on={on} compact={compact} onToggle={() => void run(setSavedViewShowInSidebar(view.id, !on), on ? `${view.name} hidden from sidebar` : `${view.name} shown in sidebar`)} />;
      }
      case 'daily_plan': {
        const on = inPlanning(view);
        return (
          <FlagToggle
            checked={on}
            label={`${view.name} available in daily planning`}
            onText="available in daily planning"
            offText="not in daily planning"
            gate="daily-plan"
            compactOnText="Available in daily planning"
            compactOffText="Not in daily planning"
            compact={compact}
            onToggle={() =>
              void run(setSavedViewDailyPlanning(view.id, !on), on ? `${view.name} removed from daily planning` : `${view.name} added to daily planning`)
            }
          />
        );
      }
      case 'eye':
        return <RowEndButton columnId="eye" label={`Open filter ${view.name}`} onClick={() => navigateTo('tag-filter', view.id)} />;
      case 'trash':
        return <RowEndButton columnId="trash" label={`Delete filter ${view.name}`} onClick={() => void run(deleteSavedView(view.id), `Removed filter "${view.name}"`)} />;
      default:
        return null;
    }
  };

  const replacement = rowsReplacement(loadError, views !== null && rows.length === 0, <EmptyState message="No filters yet. Save a filter to see it here." action={addButton} />);

  return (
    <ManagementScreen
      title="Manage Filters"
      screenId="filter-management"
      gridLabel="Filters"
      without="inherit"
      registry={FILTER_REGISTRY}
      leading={addButton}
      trailing={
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
      }
      replacement={replacement}
      items={rows}
      sort={NO_SORT}
      onSortColumn={() => {}}
      onReorder={reorder}
      renderCell={renderCell}
    />
  );
}
