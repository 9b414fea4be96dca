import type { Domain } from '../domain/domains';
import type { Project } from '../domain/projects';

export interface DomainGroup {
  /** The domain id, or null for projects without one. */
  domainId: string | null;
  /** Null for the unnamed group, shown as "Other". */
  name: string | null;
  color: string | null;
  projects: Project[];
}

export const OTHER_GROUP_TITLE = 'Other';

/**
 * Groups projects under their domains, named groups first and by name. Every project whose
 * domain is missing or unknown gathers in the one unnamed group. Routines drop empty groups;
 * projects keep them, so a new domain shows where its projects will go.
 */
export function groupProjectsByDomain(
  projects: readonly Project[],
  domains: readonly Domain[],
  keepEmpty: boolean,
): DomainGroup[] {
  const named = new Map<string, DomainGroup>(
    domains.map((domain) => [domain.id, { domainId: domain.id, name: domain.name, color: domain.color, projects: [] }]),
  );
  const other: DomainGroup = { domainId: null, name: null, color: null, projects: [] };
  for (const project of projects) {
    if (project.is_inbox === 1) continue;
    const group = project.domain_id === null ? undefined : named.get(project.domain_id);
    (group ?? other).projects.push(project);
  }
  const groups = [...named.values()].sort((a, b) => (a.name ?? '').localeCompare(b.name ?? ''));
  if (other.projects.length > 0) groups.push(other);
  return keepEmpty ? groups : groups.filter((group) => group.projects.length > 0);
}
