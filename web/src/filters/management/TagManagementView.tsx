import { useEffect, useState } from 'react';
import { loadUserPreferences } from '../../diagnostics/preferences';
import { usePreferencesStore } from '../../diagnostics/preferences-store';
import { keyBetween } from '../../domain/order-keys';
import {
  createTag,
  deleteTag,
  getTags,
  mergeTags,
  renameTag,
  searchTags,
  setTagInheritable,
  setTagPosition,
  setTagShowInSidebar,
  type Tag,
} from '../../domain/tags';
import { useUndoStore } from '../../domain/undo-store';
import type { UndoEntry } from '../../data';
import {
  AlertDialog,
  AlertDialogAction,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogTitle,
} from '../../shell/kit/AlertDialog';
import { Button } from '../../shell/kit/Button';
import { EmptyState } from '../../shell/kit/EmptyState';
import { InlineEditText } from '../../shell/kit/inline-edit';
import { TextInput } from '../../shell/kit/TextInput';
import { ViewBody, ViewHeader } from '../../shell/layout/ViewHeader';
import { navigateTo } from '../../shell/navigation/navigation-store';
import { announce } from '../../shell/notices/announce';
import { triggerRefresh } from '../../shell/notices/refresh-store';
import { TagPicker } from '../builder/pickers';
import { DefaultsMenu, FlagToggle, OrdinalField } from './ManagementParts';
import { byPosition, ordinalMove } from './ordinal-move';
import { setAllTagsInheritable, setAllTagsInSidebar, sortTags, writeSortedTagPositions, type TagSortColumn } from './tag-writes';
import { useReloadKey } from './use-reload';

export const TAGS_LOAD_FAILED = "Your tags didn't load. Try again in a moment.";

const push = (entry: UndoEntry) => useUndoStore.getState().push(entry);

interface Merge {
  source: Tag;
  target: Tag;
}

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/** "Manage Tags": every tag with its order, flags, rename and merge, and the defaults for new tags. */
export function TagManagementView() {
  const [reloadKey, reload] = useReloadKey();
  const [tags, setTags] = useState<Tag[] | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [defaults, setDefaults] = useState({ inherit: true, sidebar: false });
  const [newName, setNewName] = useState('');
  const [createError, setCreateError] = useState<string | null>(null);
  const [merge, setMerge] = useState<Merge | null>(null);
  const [sort, setSort] = useState<{ columnId: TagSortColumn; direction: 'ascending' | 'descending' } | null>(null);

  useEffect(() => {
    let live = true;
    Promise.all([getTags(), loadUserPreferences()]).then(
      ([loaded, preferences]) => {
        if (!live) return;
        setTags(byPosition(loaded));
        setLoadError(null);
        setDefaults({
          inherit: (preferences?.default_tag_inheritance ?? 1) === 1,
          sidebar: (preferences?.default_tag_sidebar ?? 0) === 1,
        });
      },
      (error: unknown) => {
        console.error('TagManagementView loadData failed:', errorText(error));
        if (live) setLoadError(TAGS_LOAD_FAILED);
      },
    );
    return () => {
      live = false;
    };
  }, [reloadKey]);

  const run = async (write: Promise<{ undoEntry: UndoEntry }>, message: string, refresh = true) => {
    try {
      push((await write).undoEntry);
      if (refresh) triggerRefresh();
      announce(message);
    } catch (error) {
      console.error('TagManagementView write failed:', errorText(error));
    }
    reload();
  };

  const create = async () => {
    const name = newName.trim();
    if (name === '') return;
    try {
      push((await createTag(name, { inheritable: defaults.inherit ? 1 : 0, show_in_sidebar: defaults.sidebar ? 1 : 0 })).undoEntry);
      setNewName('');
      triggerRefresh();
      reload();
    } catch (error) {
      setCreateError(errorText(error).includes('already exists') ? `"${name.toLowerCase()}" already exists` : 'Could not create tag');
    }
  };

  const rows = tags ?? [];

  const moveTo = (tag: Tag, index: number, typed: number) => {
    const move = ordinalMove(typed, index, rows);
    if (!move) return;
    const position = keyBetween(rows.find((t) => t.id === move.beforeId)?.position ?? null, rows.find((t) => t.id === move.afterId)?.position ?? null);
    void run(setTagPosition(tag.id, position), `Item moved to position ${move.ordinal}`);
  };

  const sortBy = (columnId: TagSortColumn) => {
    const direction = sort?.columnId === columnId && sort.direction === 'ascending' ? 'descending' : 'ascending';
    setSort({ columnId, direction });
    void run(writeSortedTagPositions(sortTags(rows, { columnId, direction }), columnId), `Sorted by ${columnId}`);
  };

  const renameOrMerge = async (tag: Tag, text: string) => {
    const wanted = text.trim().toLowerCase();
    const clash = (await searchTags(wanted)).find((other) => other.id !== tag.id && other.name === wanted);
    if (clash) setMerge({ source: tag, target: clash });
    else await run(renameTag(tag.id, wanted), `Tag renamed to ${wanted}`, false);
  };

  const toggleDefault = async (which: 'inherit' | 'sidebar') => {
    const on = !defaults[which];
    await usePreferencesStore.getState().updatePreference(which === 'inherit' ? 'default_tag_inheritance' : 'default_tag_sidebar', on ? 1 : 0);
    setDefaults((current) => ({ ...current, [which]: on }));
    if (rows.length === 0) return;
    if (which === 'inherit') await run(setAllTagsInheritable(rows, on), on ? 'All tags set to inherit' : 'All tags set to not inherit', false);
    else await run(setAllTagsInSidebar(rows, on), on ? 'All tags shown in sidebar' : 'All tags hidden from sidebar');
  };

  return (
    <section className="view-page" aria-label="Manage Tags" data-screen="tag-management">
      <ViewHeader title="Manage Tags" />
      <ViewBody>
        <div className="management-toolbar" role="group" aria-label="Manage Tags controls">
          <TextInput
            aria-label="New tag name"
            placeholder="Add a tag... (Enter to save)"
            value={newName}
            onChange={(event) => {
              setNewName(event.target.value);
              setCreateError(null);
            }}
            onKeyDown={(event) => {
              if (event.key === 'Enter') {
                event.preventDefault();
                void create();
              }
            }}
          />
          <div className="management-toolbar-end">
            <DefaultsMenu
              title="Tag Defaults"
              entries={[
                { label: 'Inherit by default', checked: defaults.inherit, onToggle: () => void toggleDefault('inherit') },
                { label: 'Show in sidebar by default', checked: defaults.sidebar, onToggle: () => void toggleDefault('sidebar') },
              ]}
            />
          </div>
        </div>
        {createError !== null && (
          <p role="alert" className="management-error">
            {createError}
          </p>
        )}
        {loadError !== null ? (
          <p role="alert" className="management-error">
            {loadError}
          </p>
        ) : tags !== null && rows.length === 0 ? (
          <EmptyState message="No tags yet. Add tags to tasks to see them here." />
        ) : (
          <div role="table" aria-label="Tags" className="management-grid" style={{ gridTemplateColumns: 'auto minmax(10rem, 20rem) auto auto auto auto' }}>
            <div role="row" className="management-row">
              <span role="columnheader" className="caption">
                #
              </span>
              {(['name', 'inherit', 'sidebar'] as const).map((columnId) => (
                <span role="columnheader" key={columnId}>
                  <button type="button" className="grid-header-cell" aria-label={`${columnId === 'name' ? 'Name' : columnId === 'inherit' ? 'Inherit' : 'Sidebar'}. Click to sort`} onClick={() => sortBy(columnId)}>
                    {columnId === 'name' ? 'Name' : columnId === 'inherit' ? 'Inherit' : 'Sidebar'}
                  </button>
                </span>
              ))}
              <span role="columnheader" />
              <span role="columnheader" />
            </div>
            {rows.map((tag, index) => (
              <div role="row" key={tag.id} className="management-row" aria-label={tag.name}>
                <span role="cell" className="management-cell">
                  <OrdinalField ordinal={index + 1} onMove={(typed) => moveTo(tag, index, typed)} />
                </span>
                <span role="cell" className="management-cell">
                  <InlineEditText
                    value={tag.name}
                    ariaLabel={`Rename ${tag.name}`}
                    onSave={(text) => renameOrMerge(tag, text)}
                    renderEditor={({ commit, cancel }) => (
                      <TagPicker
                        candidates={rows.filter((other) => other.id !== tag.id)}
                        initialText={tag.name}
                        ariaLabel={`Rename ${tag.name}`}
                        onConfirm={(text, entry) => commit(entry ? entry.label : text)}
                        onDismiss={cancel}
                      />
                    )}
                  />
                </span>
                <span role="cell" className="management-cell">
                  <FlagToggle
                    checked={(tag.inheritable ?? 1) === 1}
                    label={`${tag.name} inheritable`}
                    onText="inheritable"
                    offText="not inheritable"
                    onToggle={() => {
                      const on = (tag.inheritable ?? 1) !== 1;
                      void run(setTagInheritable(tag.id, on ? 1 : 0), on ? 'Tag now inheritable' : 'Tag no longer inheritable', false);
                    }}
                  />
                </span>
                <span role="cell" className="management-cell">
                  <FlagToggle
                    checked={tag.show_in_sidebar === 1}
                    label={`${tag.name} shown in sidebar`}
                    onText="shown"
                    offText="hidden"
                    onToggle={() => {
                      const on = tag.show_in_sidebar !== 1;
                      void run(setTagShowInSidebar(tag.id, on ? 1 : 0), on ? `${tag.name} shown in sidebar` : `${tag.name} hidden from sidebar`);
                    }}
                  />
                </span>
                <span role="cell" className="management-cell">
                  <Button variant="ghost" size="xs" aria-label={`Open ${tag.name} detail`} onClick={() => navigateTo('tag-filter', tag.id)}>
                    Open
                  </Button>
                </span>
                <span role="cell" className="management-cell">
                  <Button variant="ghost" size="xs" aria-label={`Delete tag ${tag.name}`} onClick={() => void run(deleteTag(tag.id), `Tag "${tag.name}" deleted`)}>
                    Delete
                  </Button>
                </span>
              </div>
            ))}
          </div>
        )}
      </ViewBody>
      <AlertDialog open={merge !== null} onOpenChange={(open) => !open && setMerge(null)}>
        <AlertDialogContent>
          <AlertDialogTitle>Merge tags?</AlertDialogTitle>
          <AlertDialogDescription>
            {merge &&
              `“${merge.target.name}” already exists. Merge “${merge.source.name}” into it? All tasks tagged with “${merge.source.name}” will instead be tagged with “${merge.target.name}”.`}
          </AlertDialogDescription>
          <AlertDialogFooter>
            <AlertDialogCancel>Cancel</AlertDialogCancel>
            <AlertDialogAction
              onClick={() => {
                if (!merge) return;
                void run(mergeTags(merge.source.id, merge.target.id), `Merged "${merge.source.name}" into "${merge.target.name}"`, false);
              }}
            >
              Merge
            </AlertDialogAction>
          </AlertDialogFooter>
        </AlertDialogContent>
      </AlertDialog>
    </section>
  );
}
