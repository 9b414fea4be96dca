/** The buttons of a row's structural tracks: selection, drag handle, remove from today, restore. */
import { CellButton } from '../../shell/kit/CellButton';
import { ArrowLeftIcon, CheckIcon, CloseIcon } from '../../shell/kit/icons';
import { triggerRefresh } from '../../shell/notices/refresh-store';
import { applyRowOperation } from '../rows/row-operations';
import type { GridTask } from '../rows/task-cell-context';
import { useSortableRow } from './SortableFlatList';

export function RowDragHandle() {
  const { handleRef, handleListeners, handleAttributes, reorderable } = useSortableRow();
  return (
    <button
      ref={handleRef}
      type="button"
      className="row-drag-handle"
      data-drag-handle="true"
      disabled={!reorderable}
      {...handleAttributes}
      {...handleListeners}
      aria-roledescription={undefined}
      aria-describedby={undefined}
      aria-label="Drag to reorder, or press Enter to start keyboard reorder"
    >
      <span aria-hidden="true">⠿</span>
    </button>
  );
}

export function RowSelectBox({ title, selected, onToggle }: { title: string; selected: boolean; onToggle: () => void }) {
  return (
    <CellButton
      cell="select"
      role="checkbox"
      aria-checked={selected}
      aria-label={`Select ${title}`}
      onClick={(event) => {
        event.stopPropagation();
        onToggle();
      }}
    >
      <span className="row-select-box" data-selected={selected || undefined} aria-hidden="true">
        {selected && <CheckIcon />}
      </span>
    </CellButton>
  );
}

export function RowRemoveFromToday({ title, onRemove }: { title: string; onRemove: () => Promise<void> }) {
  return (
    <CellButton cell="dismiss" aria-label={`Remove ${title} from today`} title="Remove from today" onClick={() => void onRemove().catch(() => {})}>
      <CloseIcon />
    </CellButton>
  );
}

export function RowRestore({ title, task, onRefresh }: { title: string; task: GridTask; onRefresh: () => void }) {
  const restore = async () => {
    await applyRowOperation({ operation: { kind: 'restore' }, task: { id: task.id, title: task.title }, onRefresh }).catch(() => {});
    triggerRefresh();
  };
  return (
    <CellButton cell="restore" aria-label={`Restore ${title}`} title="Restore to project" onClick={() => void restore()}>
      <ArrowLeftIcon />
    </CellButton>
  );
}
