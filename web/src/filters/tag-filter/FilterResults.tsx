import type { TagFilterState } from './use-tag-filter';

/** The matching tasks, in flat order. */
export function FilterResults({ state }: { state: TagFilterState; entityId: string }) {
  return (
    <ul aria-label={`Tasks tagged ${state.name}`} className="filter-results" data-entity-type="tag">
      {state.tasks.map((task) => (
        <li key={task.id} className="body">
          {task.title}
        </li>
      ))}
    </ul>
  );
}
