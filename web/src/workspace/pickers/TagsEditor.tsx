import { useCallback, useEffect, useState } from 'react';
import { applyTagToTask, createTag, getDirectTagsForTask, getTags, removeTagFromTask, type Tag } from '../../domain/tags';
import { undoStore } from '../../domain/undo-store';
import { announce } from '../../shell/notices/announce';
import { triggerRefresh } from '../../shell/notices/refresh-store';
import { ListEditorPopover } from './ListEditorPopover';
import type { ListEditorEntry, ListEditorItem } from './list-editor-rules';

export const TAG_ADD_FAILED = "Couldn't add that tag. Try again.";

export interface TagsEditorProps {
  taskId: string;
  tags: readonly Pick<Tag, 'id' | 'name'>[];
  onTagsChanged: (tags: Tag[]) => void;
  /** Tells the surrounding popover how many rows it holds, so it can measure again. */
  onCountsChange?: (counts: { items: number; suggestions: number }) => void;
}

const asItem = (tag: Pick<Tag, 'id' | 'name'>): ListEditorItem => ({ id: tag.id, label: tag.name });

/** The "Edit tags" content: the task's tags with remove buttons and an input over all other tags. */
export function TagsEditor({ taskId, tags, onTagsChanged, onCountsChange }: TagsEditorProps) {
  const [allTags, setAllTags] = useState<Tag[]>([]);
  const [current, setCurrent] = useState<ListEditorItem[]>(() => tags.map(asItem));
  const push = undoStore.push;

  const loadAll = useCallback(() => {
    void getTags()
      .then(setAllTags)
      .catch(() => setAllTags([]));
  }, []);

  useEffect(loadAll, [loadAll]);

  useEffect(() => {
    onCountsChange?.({ items: current.length, suggestions: allTags.length });
  }, [current.length, allTags.length, onCountsChange]);

  const reread = async () => {
    const fresh = await getDirectTagsForTask(taskId);
    setCurrent(fresh.map(asItem));
    onTagsChanged(fresh);
  };

  const add = async (entry: ListEditorEntry) => {
    try {
      if (typeof entry === 'string') {
        const created = await createTag(entry);
        push(created.undoEntry);
        const applied = await applyTagToTask(taskId, created.data.id);
        push(applied.undoEntry);
        announce(`Created and tagged: ${created.data.name}`);
        loadAll();
      } else {
        const applied = await applyTagToTask(taskId, entry.id);
        push(applied.undoEntry);
        announce(`Tagged: ${entry.label}`);
      }
    } catch {
      announce(TAG_ADD_FAILED, 'assertive');
      return;
    }
    triggerRefresh();
    // The write has landed; a failed re-read only leaves the list until the next refresh.
    await reread().catch(() => {});
  };

  const remove = async (item: ListEditorItem) => {
    try {
      const removed = await removeTagFromTask(taskId, item.id);
      push(removed.undoEntry);
    } catch (error) {
      console.error('[tags] tag could not be removed:', error);
      return;
    }
    announce(`Removed tag: ${item.label}`);
    triggerRefresh();
    // The write has landed; a failed re-read only leaves the list until the next refresh.
    await reread().catch(() => {});
  };

  return (
    <ListEditorPopover
      open
      inline
      items={current}
      autocompleteSource={allTags.map(asItem)}
      allowFreeText
      placeholder="Add tag..."
      itemAriaLabel={(item) => `Remove tag ${item.label}`}
      onAdd={(entry) => void add(entry)}
      onRemove={(item) => void remove(item)}
      testId="tags-editor"
    />
  );
}
