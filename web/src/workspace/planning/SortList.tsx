import type { VisibleTask } from '../../domain/tasks';

/** Today's items in their order, for sorting before the plan is kept. */
export function SortList({ items }: { items: VisibleTask[]; onReordered(): void }) {
  return (
    <ol className="planning-sort-rows" aria-label="Sort today's tasks">
      {items.map((item) => (
        <li key={item.id} data-below-fold={item.is_below_fold === 1 ? 'true' : undefined}>
          {item.title}
        </li>
      ))}
    </ol>
  );
}
