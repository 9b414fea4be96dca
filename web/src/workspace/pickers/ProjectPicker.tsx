import type { ProjectType } from '../../domain/projects';
import { CellButton } from '../../shell/kit/CellButton';
import { PopoverWithTrigger } from '../popover/PopoverWithTrigger';
import { ProjectPickerPanel } from './ProjectPickerPanel';

export interface ProjectPickerProps {
  projectName: string | null;
  currentProjectId: string | null;
  onProjectChange: (projectId: string) => void;
  taskProjectType: ProjectType;
  /** The grid's picker may create projects; others only choose. */
  allowCreate?: boolean;
  domainColor?: string;
}

/** The project cell: four letters of the name, opening the picker. */
export function ProjectPicker({ projectName, currentProjectId, onProjectChange, taskProjectType, allowCreate = false, domainColor }: ProjectPickerProps) {
  const label = projectName ? `Project: ${projectName}, click to change` : 'No project — click to set';
  const trigger = (
    <CellButton cell="project" variant="entity" entityColor={domainColor} aria-label={label}>
      {projectName ? Array.from(projectName).slice(0, 4).join('') : '—'}
    </CellButton>
  );
  return (
    <PopoverWithTrigger trigger={trigger} ariaLabel="Project picker">
      {(close) => (
        <ProjectPickerPanel
          projectName={projectName}
          currentProjectId={currentProjectId}
          onProjectChange={onProjectChange}
          taskProjectType={taskProjectType}
          allowCreate={allowCreate}
          onDone={close}
        />
      )}
    </PopoverWithTrigger>
  );
}
