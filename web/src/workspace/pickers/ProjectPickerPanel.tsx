import { useEffect, useState } from 'react';
import { createProject, getInboxProject, type Project, type ProjectType } from '../../domain/projects';
import { undoStore } from '../../domain/undo-store';
import { DropdownItem } from '../../shell/kit/PopoverCard';
import { triggerRefresh } from '../../shell/notices/refresh-store';
import { ProjectAutocomplete } from './ProjectAutocomplete';

export interface ProjectPickerPanelProps {
  projectName: string | null;
  currentProjectId: string | null;
  onProjectChange: (projectId: string) => void;
  taskProjectType: ProjectType;
  /** Whether a typed name may become a new project. */
  allowCreate?: boolean;
  /** Closes the surrounding popover. */
  onDone: () => void;
}

/** The project picker's content: back to the Inbox, or another project of the task's kind. */
export function ProjectPickerPanel({
  projectName,
  currentProjectId,
  onProjectChange,
  taskProjectType,
  allowCreate = true,
  onDone,
}: ProjectPickerPanelProps) {
  const [inbox, setInbox] = useState<Project | null>(null);

  useEffect(() => {
    let live = true;
    void getInboxProject()
      .then((row) => live && setInbox(row))
      // Without the Inbox row the picker still lists every other project.
      .catch(() => {});
    return () => {
      live = false;
    };
  }, []);

  const move = (projectId: string) => {
    onProjectChange(projectId);
    onDone();
  };

  const createAndMove = async (name: string) => {
    try {
      const { data, undoEntry } = await createProject({ name, project_type: taskProjectType });
      undoStore.push(undoEntry);
      triggerRefresh();
      move(data.id);
    } catch (error) {
      // The picker stays open with the name gone; nothing was created.
      console.error('[project picker] project could not be created:', error);
    }
  };

  const inInbox = inbox !== null && currentProjectId === inbox.id;
  return (
    <div className="picker-panel" data-testid="project-picker">
      {inbox && currentProjectId && !inInbox && (
        <DropdownItem
          role="button"
          className="picker-clear-project"
          aria-label={`Move to Inbox (clear ${projectName ?? ''})`}
          onClick={() => move(inbox.id)}
        >
          <span>{projectName}</span>
          <span aria-hidden="true">×</span>
        </DropdownItem>
      )}
      <ProjectAutocomplete
        autoFocus
        excludeProjectIds={currentProjectId ? [currentProjectId] : []}
        placeholder="Project…"
        showAllOnEmpty
        categoryFilter={taskProjectType}
        showCreateOption={allowCreate}
        onDismiss={onDone}
        onConfirm={(name, project) => {
          if (project) move(project.id);
          else void createAndMove(name);
        }}
      />
    </div>
  );
}
