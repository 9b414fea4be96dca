import { useEffect, useRef, useState } from 'react';
import { getVisibleProjects, type Project, type ProjectType } from '../../domain/projects';
import { announce } from '../../shell/notices/announce';
import { Autocomplete, type AutocompleteProps } from './Autocomplete';
import { canCreateProject, emptyProjectsMessage, projectMatches, projectOptions } from './project-matches';
import { countText } from '../../shell/count-text';

export interface ProjectAutocompleteProps {
  /** A chosen project, or a new name with no project. */
  onConfirm: (name: string, project: Project | null) => void;
  onDismiss?: () => void;
  excludeProjectIds?: readonly string[];
  placeholder?: string;
  autoFocus?: boolean;
  showCreateOption?: boolean;
  showAllOnEmpty?: boolean;
  className?: string;
  listId?: string;
  onEnterFreetext?: (text: string) => void;
  onBlur?: (text: string) => void;
  chrome?: AutocompleteProps['chrome'];
  categoryFilter?: ProjectType;
}

export function ProjectAutocomplete({
  onConfirm,
  onDismiss,
  excludeProjectIds,
  placeholder = 'Project…',
  autoFocus = false,
  showCreateOption = true,
  showAllOnEmpty = false,
  className,
  listId = 'project-autocomplete-suggestions',
  onEnterFreetext,
  onBlur,
  chrome,
  categoryFilter,
}: ProjectAutocompleteProps) {
  const [projects, setProjects] = useState<Project[] | null>(null);
  const [text, setText] = useState('');
  const inputRef = useRef<HTMLInputElement>(null);
  const announcedCount = useRef<number | null>(null);

  useEffect(() => {
    let live = true;
    void getVisibleProjects()
      .then((rows) => live && setProjects(rows))
      .catch(() => live && setProjects([]));
    return () => {
      live = false;
    };
  }, []);

  useEffect(() => {
    if (!autoFocus) return;
    const timer = setTimeout(() => inputRef.current?.focus(), 50);
    return () => clearTimeout(timer);
  }, [autoFocus]);

  const filter = { excludeProjectIds, showAllOnEmpty, categoryFilter };
  const matches = projects ? projectMatches(projects, text, filter) : [];
  const typed = text !== '';

  useEffect(() => {
    if (!projects || !typed) return;
    if (matches.length > 0 && matches.length !== announcedCount.current) announce(countText(matches.length, 'project suggestion', 'project suggestions'));
    announcedCount.current = matches.length;
  }, [projects, typed, matches.length]);

  const createName = text.trim();
  const createOption =
    projects && showCreateOption && typed && canCreateProject(projects, text)
      ? {
          label: `Create new project: "${createName}"`,
          onSelect: () => {
            setText('');
            onConfirm(createName, null);
          },
        }
      : null;

  const emptyStateMessage =
    projects && categoryFilter && !typed && matches.length === 0 ? emptyProjectsMessage(categoryFilter) : undefined;

  return (
    <Autocomplete
      ref={inputRef}
      value={text}
      onChange={setText}
      options={projectOptions(matches, categoryFilter)}
      onSelect={(id, label) => {
        const project = projects?.find((p) => p.id === id);
        if (!project || label === '') return;
        setText('');
        onConfirm(label, project);
      }}
      onDismiss={onDismiss}
      createOption={createOption}
      listId={listId}
      placeholder={placeholder}
      className={className}
      chrome={chrome}
      onEnterFreetext={onEnterFreetext}
      onBlur={onBlur}
      emptyStateMessage={emptyStateMessage}
    />
  );
}
