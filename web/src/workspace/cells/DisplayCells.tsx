import { StaticCell } from '../../shell/kit/CellButton';
import type { Tag } from '../../domain/tags';
import type { CellTask } from './task-cell-types';

/** Read-only stand-ins for the cells whose pickers are not wired into the grid yet. */

export function ProjectDisplayCell({ projectName, domainColor }: { projectName?: string; domainColor?: string }) {
  return (
    <StaticCell cell="project" variant="entity" entityColor={domainColor} aria-label={projectName ? `Project: ${projectName}` : 'No project'}>
      {projectName ? projectName.slice(0, 4) : '—'}
    </StaticCell>
  );
}

export function TagsDisplayCell({ tags }: { tags: readonly Tag[] }) {
  const [first] = tags;
  const more = tags.length > 1 ? ` +${tags.length - 1}` : '';
  return (
    <StaticCell cell="tags" aria-label={first ? `Tags: ${tags.map((t) => t.name).join(', ')}` : 'No tags'}>
      {first ? `${first.name}${more}` : '—'}
    </StaticCell>
  );
}

export function ConditionsDisplayCell({ task }: { task: Pick<CellTask, 'waiting_for' | 'needs_breakdown'> }) {
  const badges = [task.waiting_for ? 'Waiting' : null, task.needs_breakdown === 1 ? 'Needs breakdown' : null].filter(Boolean);
  return (
    <StaticCell cell="conditions" aria-label={badges.length ? `Conditions: ${badges.join(', ')}` : 'No conditions'}>
      {badges.length ? badges.join(' · ') : '—'}
    </StaticCell>
  );
}

export function EmptyCell({ cell }: { cell: string }) {
  return <span className="cell-placeholder" data-cell={cell} />;
}
