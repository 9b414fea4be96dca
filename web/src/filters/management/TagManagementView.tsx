import { useEffect, useState } from 'react';
import { loadUserPreferences } from '../../services/preferences';
import { preferencesStore } from '../../services/preferences-store';
import {
  createTag,
  deleteTag,
  getTags,
  mergeTags,
  renameTag,
  searchTags,
  setTagInheritable,
  setTagShowInSidebar,
  type Tag,
} from '../../domain/tags';
import { undoStore } from '../../domain/undo-store';
import type { UndoEntry } from '../../data';
import { hostErrorMessage } from '../../bridge/host-error';
import {
  AlertDialog,
  AlertDialogAction,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogTitle,
} from '../../shell/kit/AlertDialog';
import { EmptyState } from '../../shell/kit/EmptyState';
import { InlineEditText } from '../../shell/kit/inline-edit';
import { TextInput } from '../../shell/kit/TextInput';
import { navigateTo } from '../../shell/navigation/navigation-store';
import { announce } from '../../shell/notices/announce';
import { triggerRefresh } from '../../shell/notices/refresh-store';
import { TagPicker } from '../builder/pickers';
import type { SortPair } from '../../workspace/grid/task-sort';
import { ManagementScreen, NO_SORT } from './ManagementScreen';
import { DefaultsMenu, FlagToggle, OrdinalCell, RowEndButton, rowsReplacement, SidebarToggle } from './ManagementParts';
import { byPosition, ordinalMove } from './ordinal-move';
import { screenRegistry } from './screen-columns';
import { asTagSort, moveTagBetween, setAllTagsInheritable, setAllTagsInSidebar, sortTags, writeSortedTagPositions } from './tag-writes';
import { useReloadKey } from './use-reload';

export const TAGS_LOAD_FAILED = "Your tags didn't load. Try again in a moment.";

const push = (entry: UndoEntry) => undoStore.push(entry);
const TAG_REGISTRY = screenRegistry('daily_plan', true);

interface Merge {
  source: Tag;
  target: Tag;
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
  const [sort, setSort] = useState<SortPair>(NO_SORT);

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
        console.error('TagManagementView loadData failed:', hostErrorMessage(error));
        if (live) setLoadError(TAGS_LOAD_FAILED);
      },
    );
    return () => {
      live = false;
    };
  }, [reloadKey]);

  /** Pushes the write's undo entry and reloads; a null message announces nothing (the list spoke already). */
  const run = async (write: Promise<{ undoEntry: UndoEntry }>, message: string | null, refresh = true) => {
    try {
      push((await write).undoEntry);
      if (refresh) triggerRefresh();
      if (message !== null) announce(message);
    } catch (error) {
      console.error('TagManagementView write failed:', hostErrorMessage(error));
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
      setCreateError(hostErrorMessage(error).includes('already exists') ? `"${name.toLowerCase()}" already exists` : 'Could not create tag');
    }
  };

  const rows = tags ?? [];

  const moveTo = (tag: Tag, index: number, typed: number) => {
    const move = ordinalMove(typed, index, rows);
    if (!move) return;
    void run(moveTagBetween(rows, tag.id, move.beforeId, move.afterId), `Item moved to position ${move.ordinal}`);
  };

  const reorder = (movedId: string, beforeId: string | null, afterId: string | null) => {
    void run(moveTagBetween(rows, movedId, beforeId, afterId), null);
  };

  const sortBy = (pair: SortPair) => {
    setSort(pair);
    const primary = asTagSort(pair.primary);
    if (!primary) return;
    void run(writeSortedTagPositions(sortTags(rows, primary, asTagSort(pair.secondary)), primary.columnId), `Sorted by ${primary.columnId}`);
  };

  // A name another tag has asks to merge; the edit then ends without an "updated" of its own.
  const clashOf = async (tag: Tag, text: string) => {
    const wanted = text.trim().toLowerCase();
    return (await searchTags(wanted)).find((other) => other.id !== tag.id && other.name === wanted) ?? null;
  };
  const rename = (tag: Tag, text: string) => run(renameTag(tag.id, text.trim().toLowerCase()), `Tag renamed to ${text.trim().toLowerCase()}`, false);

  const toggleDefault = async (which: 'inherit' | 'sidebar') => {
    const on = !defaults[which];
    await preferencesStore.getState().updatePreference(which === 'inherit' ? 'default_tag_inheritance' : 'default_tag_sidebar', on ? 1 : 0);
    setDefaults((current) => ({ ...current, [which]: on }));
    if (rows.length === 0) return;
    if (which === 'inherit') await run(setAllTagsInheritable(rows, on), on ? 'All tags set to inherit' : 'All tags set to not inherit', false);
    else await run(setAllTagsInSidebar(rows, on), on ? 'All tags shown in sidebar' : 'All tags hidden from sidebar');
  };

  const renderCell = (tag: Tag, columnId: string, index: number, compact: boolean) => {
    switch (columnId) {
      case 'ordinal':
        return <OrdinalCell ordinal={index + 1} onMove={(typed) => moveTo(tag, index, typed)} />;
      case 'name':
        return (
          <InlineEditText
            value={tag.name}
            ariaLabel={`Rename ${tag.name}`}
            onSave={(text) => rename(tag, text)}
            collisionCheck={(text) => clashOf(tag, text)}
            onCollision={(clash: Tag) => setMerge({ source: tag, target: clash })}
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
        );
      case 'inherit': {
        const on = (tag.inheritable ?? 1) === 1;
        return (
          <FlagToggle
            checked={on}
            label={`${tag.name} inheritable`}
            onText="inheritable"
            offText="not inheritable"
            gate="inherit"
            compactOnText="Inheritable"
            compactOffText="Not inheritable"
            compact={compact}
            onToggle={() => void run(setTagInheritable(tag.id, on ? 0 : 1), on ? 'Tag no longer inheritable' : 'Tag now inheritable', false)}
          />
        );
      }
      case 'sidebar': {
        const on = tag.show_in_sidebar === 1;
        return <SidebarToggle name={tag.name} on={on} compact={compact} onToggle={() => void run(setTagShowInSidebar(tag.id, on ? 0 : 1), on ? `${tag.name} hidden from sidebar` : `${tag.name} shown in sidebar`)} />;
      }
      case 'eye':
        return <RowEndButton columnId="eye" label={`Open ${tag.name} detail`} onClick={() => navigateTo('tag-filter', tag.id)} />;
      case 'trash':
        return <RowEndButton columnId="trash" label={`Delete tag ${tag.name}`} onClick={() => void run(deleteTag(tag.id), `Tag "${tag.name}" deleted`)} />;
      default:
        return null;
    }
  };

  const replacement = rowsReplacement(loadError, tags !== null && rows.length === 0, <EmptyState message="No tags yet. Add tags to tasks to see them here." />);

  return (
    <>
      <ManagementScreen
        title="Manage Tags"
        screenId="tag-management"
        gridLabel="Tags"
        without="daily_plan"
        registry={TAG_REGISTRY}
        leading={
          <TextInput
            aria-label="New tag name"
            placeholder="Add a tag... (Enter to save)"
            className="management-new-name"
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
        }
        trailing={
          <DefaultsMenu
            title="Tag Defaults"
            entries={[
              { label: 'Inherit by default', checked: defaults.inherit, onToggle: () => void toggleDefault('inherit') },
              { label: 'Show in sidebar by default', checked: defaults.sidebar, onToggle: () => void toggleDefault('sidebar') },
            ]}
          />
        }
        notice={
          createError !== null && (
            <p role="alert" className="management-error">
              {createError}
            </p>
          )
        }
        replacement={replacement}
        items={rows}
        sort={sort}
        onSortColumn={sortBy}
        onReorder={(movedId, beforeId, afterId) => reorder(movedId, beforeId, afterId)}
        renderCell={renderCell}
      />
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
                  // The undo toast says what was merged; saying it again would be heard twice.
                  void run(mergeTags(merge.source.id, merge.target.id), null, false);
                }}
              >
                Merge
              </AlertDialogAction>
            </AlertDialogFooter>
          </AlertDialogContent>
        </AlertDialog>
    </>
  );
}
