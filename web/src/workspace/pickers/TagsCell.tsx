import { useCallback, useState } from 'react';
import type { Tag } from '../../domain/tags';
import { CellButton } from '../../shell/kit/CellButton';
import { PopoverWithTrigger } from '../popover/PopoverWithTrigger';
import { TagsEditor } from './TagsEditor';

export interface TagsCellProps {
  task: { id: string };
  tags: readonly Tag[];
  onTagsChanged: (tags: Tag[]) => void;
  /** "add-button" on the task page: a field that opens the editor. */
  mode?: 'preview' | 'add-button';
}

function tagsLabel(tags: readonly Tag[]): string {
  return tags.length === 0 ? 'No tags — click to add' : `Tags: ${tags.map((t) => t.name).join(', ')} — click to edit`;
}

export function TagsCell({ task, tags, onTagsChanged, mode = 'preview' }: TagsCellProps) {
  const [counts, setCounts] = useState({ items: tags.length, suggestions: 0 });
  const onCountsChange = useCallback((next: typeof counts) => setCounts(next), []);
  const [first] = tags;
  const trigger =
    mode === 'add-button' ? (
      <input
        type="text"
        readOnly
        className="kit-input picker-add-tag"
        placeholder="Add tag…"
        aria-label="Add tag"
        onKeyDown={(event) => {
          if (event.key !== 'Enter' && event.key !== ' ') return;
          event.preventDefault();
          event.currentTarget.click();
        }}
      />
    ) : (
      <CellButton cell="tags" aria-label={tagsLabel(tags)}>
        {first ? (
          <>
            <span className="picker-tag-chip">{first.name}</span>
            {tags.length > 1 && <span className="picker-tag-more">+{tags.length - 1}</span>}
          </>
        ) : (
          '—'
        )}
      </CellButton>
    );
  return (
    <PopoverWithTrigger
      trigger={trigger}
      ariaLabel="Edit tags"
      autoFocusFirst={false}
      fallbackWidth={280}
      fallbackHeight={200}
      measureKey={[counts.items, counts.suggestions]}
    >
      <TagsEditor taskId={task.id} tags={tags} onTagsChanged={onTagsChanged} onCountsChange={onCountsChange} />
    </PopoverWithTrigger>
  );
}
