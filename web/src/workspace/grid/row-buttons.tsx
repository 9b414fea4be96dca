/** The drag handle bound to its row in the sortable list. */
import { DragHandle } from '../cells';
import { useSortableRow } from './SortableFlatList';

export function RowDragHandle() {
  const { handleRef, handleListeners, handleAttributes, reorderable } = useSortableRow();
  return (
    <DragHandle
      ref={handleRef}
      disabled={!reorderable}
      {...handleAttributes}
      {...handleListeners}
      // The product speaks for the drag; the library's role description and instructions stay silent.
      aria-roledescription={undefined}
      aria-describedby={undefined}
    />
  );
}
