/** The tag screen's writes that touch every tag: sorting by a column and the two defaults. */
import { batch, executeEach, type MutateResult, type Operation } from '../../data';
import { evenKeys, placeBetween } from '../../domain/order-keys';
import { setTagPosition, type Tag } from '../../domain/tags';

export type TagSortColumn = 'name' | 'inherit' | 'sidebar';

export interface TagSort {
  columnId: TagSortColumn;
  direction: 'ascending' | 'descending';
}

function flagOf(tag: Tag, column: 'inherit' | 'sidebar'): number {
  return column === 'inherit' ? (tag.inheritable ?? 1) : tag.show_in_sidebar;
}

function compareBy(a: Tag, b: Tag, sort: TagSort): number {
  const byName = a.name.toLowerCase().localeCompare(b.name.toLowerCase());
  const result = sort.columnId === 'name' ? byName : flagOf(a, sort.columnId) - flagOf(b, sort.columnId) || byName;
  return sort.direction === 'descending' ? -result : result;
}

/** A header sort as the tag screen sorts it; columns it cannot sort by give none. */
export function asTagSort(sort: { columnId: string; direction: 'ascending' | 'descending' } | null): TagSort | null {
  if (!sort || !['name', 'inherit', 'sidebar'].includes(sort.columnId)) return null;
  return { columnId: sort.columnId as TagSortColumn, direction: sort.direction };
}

export function sortTags(tags: readonly Tag[], primary: TagSort, secondary: TagSort | null = null): Tag[] {
  return [...tags].sort((a, b) => compareBy(a, b, primary) || (secondary ? compareBy(a, b, secondary) : 0));
}

function tagBatch(label: string, forwardOps: Operation[], reverseOps: Operation[]): Promise<MutateResult<void>> {
  return batch({
    label,
    entityType: 'tag',
    entityId: 'all',
    toastClass: 'edit',
    async perform(db) {
      await executeEach(db, forwardOps);
      return { result: undefined, reverseOps, forwardOps };
    },
  });
}

/**
 * Moves a tag between two others of the screen's order. Neighbours without room between their keys
 * give the whole list fresh keys, in the same one entry.
 */
export function moveTagBetween(tags: readonly Tag[], movedId: string, beforeId: string | null, afterId: string | null): Promise<MutateResult<void>> {
  const writes = placeBetween(tags, movedId, beforeId, afterId);
  const [only] = writes;
  if (writes.length === 1 && only?.id === movedId) return setTagPosition(movedId, only.position ?? '');
  const was = new Map(tags.map((tag) => [tag.id, tag.position]));
  const write = (id: string, position: string | null | undefined): Operation => ({ operationId: 'tag_management.update_tags', params: [position ?? '', id] });
  return tagBatch(
    'Reordered tag',
    writes.map((w) => write(w.id, w.position)),
    writes.map((w) => write(w.id, was.get(w.id))),
  );
}

/** Even keys for the sorted order, written in one batch; undo writes the old positions. */
export function writeSortedTagPositions(sorted: readonly Tag[], columnId: string): Promise<MutateResult<void>> {
  const keys = evenKeys(sorted);
  const forward = sorted.map((tag, i): Operation => ({ operationId: 'tag_management.update_tags', params: [keys[i] ?? '', tag.id] }));
  const reverse = sorted.map((tag): Operation => ({ operationId: 'tag_management.update_tags', params: [tag.position, tag.id] }));
  return tagBatch(`Sort by ${columnId}`, forward, reverse);
}

export function setAllTagsInheritable(tags: readonly Tag[], on: boolean): Promise<MutateResult<void>> {
  const forward = tags.map((tag): Operation => ({ operationId: 'tag_management.update_tags_2', params: [on ? 1 : 0, tag.id] }));
  const reverse = tags.map((tag): Operation => ({ operationId: 'tag_management.update_tags_2', params: [tag.inheritable, tag.id] }));
  return tagBatch(on ? 'Set all tags inheritable' : 'Set all tags non-inheritable', forward, reverse);
}

export function setAllTagsInSidebar(tags: readonly Tag[], on: boolean): Promise<MutateResult<void>> {
  const forward = tags.map((tag): Operation => ({ operationId: 'tag_management.update_tags_3', params: [on ? 1 : 0, tag.id] }));
  const reverse = tags.map((tag): Operation => ({ operationId: 'tag_management.update_tags_3', params: [tag.show_in_sidebar, tag.id] }));
  return tagBatch(on ? 'Show all tags in sidebar' : 'Hide all tags from sidebar', forward, reverse);
}
