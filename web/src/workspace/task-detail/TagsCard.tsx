import type { Tag } from '../../domain/tags';
import { removeTagFromTask } from '../../domain/tags';
import { undoStore } from '../../domain/undo-store';
import { CloseIcon } from '../../shell/kit/icons';
import { announce } from '../../shell/notices/announce';
import { triggerRefresh } from '../../shell/notices/refresh-store';
import { TagsCell } from '../pickers/TagsCell';

export function TagChips({ taskId, tags, onChanged }: { taskId: string; tags: readonly Tag[]; onChanged: () => void }) {
  const remove = async (tag: Tag) => {
    const { undoEntry } = await removeTagFromTask(taskId, tag.id);
    if (undoEntry) undoStore.push(undoEntry);
    announce(`Removed tag: ${tag.name}`);
    triggerRefresh();
    onChanged();
  };
  return (
    <>
      <ul className="detail-chips" aria-label="Tags">
        {tags.map((tag) => (
          <li key={tag.id} className="detail-chip">
            <span>{tag.name}</span>
            <button type="button" className="detail-chip-remove" aria-label={`Remove tag ${tag.name}`} onClick={() => void remove(tag)}>
              <CloseIcon />
            </button>
          </li>
        ))}
      </ul>
      <TagsCell task={{ id: taskId }} tags={tags} onTagsChanged={onChanged} mode="add-button" />
    </>
  );
}
