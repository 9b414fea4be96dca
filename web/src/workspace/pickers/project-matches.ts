/** Which projects a project autocomplete offers for a typed text. */
import type { Project, ProjectType } from '../../domain/projects';
import type { AutocompleteOption } from './Autocomplete';

export type PickerProject = Pick<Project, 'id' | 'name' | 'project_type' | 'is_inbox'>;

export interface ProjectMatchOptions {
  excludeProjectIds?: readonly string[];
  showAllOnEmpty?: boolean;
  categoryFilter?: ProjectType;
}

function pool(projects: readonly PickerProject[], options: ProjectMatchOptions): PickerProject[] {
  const excluded = new Set(options.excludeProjectIds ?? []);
  return projects.filter(
    (p) => !excluded.has(p.id) && (options.categoryFilter === undefined || p.project_type === options.categoryFilter),
  );
}

export function projectMatches(projects: readonly PickerProject[], text: string, options: ProjectMatchOptions): PickerProject[] {
  const needle = text.trim().toLowerCase();
  const candidates = pool(projects, options);
  if (text === '') return options.showAllOnEmpty ? candidates : [];
  return candidates.filter((p) => p.name.toLowerCase().includes(needle));
}

const byName = (a: PickerProject, b: PickerProject) => a.name.localeCompare(b.name);

/** Standard projects first, then routines under their own heading unless one category is shown. */
export function projectOptions(matches: readonly PickerProject[], categoryFilter?: ProjectType): AutocompleteOption[] {
  const option = (p: PickerProject, section?: string): AutocompleteOption => ({
    id: p.id,
    label: p.name,
    ...(section ? { section } : {}),
    data: { 'project-type': p.project_type, ...(p.is_inbox === 1 ? { inbox: 'true' } : {}) },
  });
  const routines = matches.filter((p) => p.project_type === 'routine').sort(byName);
  const others = matches.filter((p) => p.project_type !== 'routine').sort(byName);
  return [...others.map((p) => option(p)), ...routines.map((p) => option(p, categoryFilter ? undefined : 'Routines'))];
}

/**
 * A new name may be created when no project has it yet, case aside. Projects left out of the
 * list count too: the task's own project is excluded, and offering to make it again would
 * make a second one of the same name.
 */
export function canCreateProject(projects: readonly PickerProject[], text: string): boolean {
  const name = text.trim().toLowerCase();
  return name !== '' && !projects.some((p) => p.name.toLowerCase() === name);
}

export function emptyProjectsMessage(categoryFilter: ProjectType): string {
  return categoryFilter === 'routine'
    ? 'No other Routines — type a name to create another one.'
    : 'No other Projects — type a name to create another one.';
}
