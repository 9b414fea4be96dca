import type { ProjectInfo } from '../../domain/projects';
import type { VisibleTask } from '../../domain/tasks';
import type { ColumnConfig } from '../columns/column-registry';

export interface DailyListProps {
  items: VisibleTask[];
  columnConfig: ColumnConfig;
  projectInfo: Map<string, ProjectInfo>;
  onChanged(): void;
}

/** Today's visible rows. */
export function DailyList({ items }: DailyListProps) {
  return (
    <ul className="daily-rows" aria-label="Today's tasks">
      {items.map((item) => (
        <li key={item.id}>{item.title}</li>
      ))}
    </ul>
  );
}
