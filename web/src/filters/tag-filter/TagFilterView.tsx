import { useEffect, useMemo, useRef, useState } from 'react';
import { suggestFilterName, type FilterResolvers } from '../../domain/filters';
import { EmptyState } from '../../shell/kit/EmptyState';
import { InlineAlert } from '../../shell/kit/InlineAlert';
import { InlineEditText } from '../../shell/kit/inline-edit';
import { ViewBody, ViewHeader } from '../../shell/layout/ViewHeader';
import { navigateTo, useNavigationStore } from '../../shell/navigation/navigation-store';
import type { EntityScreenProps } from '../../shell/navigation/screens';
import { announce } from '../../shell/notices/announce';
import type { ColumnConfig } from '../../workspace/columns/column-registry';
import { useGlobalColumnConfig } from '../../workspace/detail/use-column-config';
import { loadGridView } from '../../workspace/grid/use-grid-view-state';
import { FilterBar } from '../builder/FilterBar';
import { FilterResults } from './FilterResults';
import { FilterUnsavedDialog } from './FilterUnsavedDialog';
import { SaveFilterDialog } from './SaveFilterDialog';
import { brokenNoticeText } from './save-checks';
import { useTagFilter, type TagFilterState } from './use-tag-filter';

function resolversOf(state: TagFilterState): FilterResolvers {
  const nameIn = (rows: readonly { id: string; name: string }[], empty: string) => (id: string) =>
    id === '' ? empty : rows.find((row) => row.id === id)?.name;
  return {
    tag: nameIn(state.tags, 'pick a tag…'),
    project: nameIn(state.projects, 'pick a project…'),
    domain: nameIn(state.domains, 'pick a domain…'),
    view: nameIn(state.views, 'pick a saved view…'),
  };
}

function BrokenReferenceNotice({ state, onDismiss }: { state: TagFilterState; onDismiss: () => void }) {
  if (state.notices.length === 0) return null;
  return (
    <InlineAlert type="warning">
      <div className="filter-notice">
        <span>{brokenNoticeText(state.notices)}</span>
        <button type="button" className="kit-button" data-variant="ghost" data-size="xs" aria-label="Dismiss broken-dependency notice" onClick={onDismiss}>
          ×
        </button>
      </div>
    </InlineAlert>
  );
}

function UsedBy({ state }: { state: TagFilterState }) {
  if (state.usedBy.length === 0) return null;
  return (
    <p className="caption filter-used-by">
      Used by{' '}
      {state.usedBy.map((view, index) => (
        <span key={view.id}>
          {index > 0 && ', '}
          <button type="button" onClick={() => navigateTo('tag-filter', view.id)}>
            {view.name}
          </button>
        </span>
      ))}
    </p>
  );
}

/** The tasks of a tag, of a saved view or of a filter being composed. */
export function TagFilterView({ entityId, isPrimaryNavigation = true }: EntityScreenProps) {
  const { state, reload, setFilter, checkBeforeSave, saveChanges, discardChanges, rename, dismissNotices } = useTagFilter(entityId);
  const [saveOpen, setSaveOpen] = useState(false);
  const resolvers = useMemo(() => resolversOf(state), [state]);
  const announcedFor = useRef<string | null>(null);
  const loadedConfig = useGlobalColumnConfig(entityId);
  const [changedConfig, setChangedConfig] = useState<ColumnConfig | null>(null);
  const columnConfig = changedConfig ?? loadedConfig;
  useEffect(() => setChangedConfig(null), [entityId, loadedConfig]);
  // The results' grid draws once its stored filter is known: the read goes out beside the results'.
  useEffect(() => void loadGridView('tag', entityId), [entityId]);

  useEffect(() => {
    if (!isPrimaryNavigation || state.name === '') return;
    if (announcedFor.current === entityId) return;
    announcedFor.current = entityId;
    announce(state.name);
  }, [isPrimaryNavigation, entityId, state.name]);

  const dirtyView = state.mode === 'view' && state.dirty;
  useEffect(() => {
    useNavigationStore.getState().setUnsavedChangesActive(dirtyView);
    return () => useNavigationStore.getState().setUnsavedChangesActive(false);
  }, [dirtyView]);

  const openSaveDialog = async () => {
    if (await checkBeforeSave()) setSaveOpen(true);
  };

  const title =
    state.mode === 'new' ? (
      <h1>New filter</h1>
    ) : (
      <h1>
        <InlineEditText value={state.name} ariaLabel="Name" onSave={rename} />
      </h1>
    );

  return (
    <section className="view-page" aria-label={state.name ? `Tasks tagged ${state.name}` : 'Loading…'} data-screen="tag-filter">
      <ViewHeader titleElement={title} />
      <ViewBody>
        {state.mode !== 'tag' && <BrokenReferenceNotice state={state} onDismiss={dismissNotices} />}
        {state.mode === 'view' && <UsedBy state={state} />}
        {state.mode !== 'tag' && state.loaded && (
          <FilterBar
            filter={state.filter}
            resolvers={resolvers}
            onChange={setFilter}
            error={state.error}
            saveLabel={state.mode === 'view' ? 'Save changes' : 'Save filter'}
            onSave={() => void (state.mode === 'view' ? saveChanges() : openSaveDialog())}
            moreSaveActions={
              state.mode === 'view'
                ? [
                    { label: 'Save as new filter', onSelect: () => void openSaveDialog(), testId: 'save-as-new-filter' },
                    { label: 'Discard changes', onSelect: () => void discardChanges(), testId: 'discard-filter-changes' },
                  ]
                : undefined
            }
          />
        )}
        {state.matchesRead &&
          columnConfig &&
          (state.tasks.length === 0 ? (
            <EmptyState
              message={
                state.mode === 'tag' ? `No tasks tagged ${state.name}.` : 'No tasks match this filter. Try broadening your criteria.'
              }
            />
          ) : (
            <FilterResults
              state={state}
              entityId={entityId}
              columnConfig={columnConfig}
              onColumnConfigChanged={setChangedConfig}
              onUpdated={reload}
            />
          ))}
      </ViewBody>
      <SaveFilterDialog
        open={saveOpen}
        suggestedName={suggestFilterName(state.filter, resolvers)}
        filter={state.filter}
        onClose={() => setSaveOpen(false)}
      />
      {state.mode === 'view' && <FilterUnsavedDialog onSave={saveChanges} onDiscard={discardChanges} />}
    </section>
  );
}
