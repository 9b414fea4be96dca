import type { ProjectInfo } from '../../domain/projects';
import type { ListTask } from '../../domain/task-record';

/** A row of the grid: a task as the task module reads it, or an active parent shown only to hold archived subtasks. */
export type GridTask = ListTask & { isGhost?: boolean };

/** The project name and colour a row's cells show: from the project map, else the grid's domain colour. */
export function projectCellProps(
  projectId: string,
  projectInfo: ReadonlyMap<string, ProjectInfo> | undefined,
  domainColor: string | undefined,
): { projectName?: string; domainColor?: string } {
  const info = projectInfo?.get(projectId);
  const color = info?.color ?? domainColor;
  return { ...(info ? { projectName: info.name } : {}), ...(color ? { domainColor: color } : {}) };
}
