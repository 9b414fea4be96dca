/** The order of the landing grids' rows. */
import type { Domain } from '../domain/domains';
import type { Project, ProjectStatus } from '../domain/projects';

export const PROJECT_STATUS_OPTIONS: readonly { value: ProjectStatus; label: string }[] = [
  { value: 'active', label: 'Active' },
  { value: 'shelved', label: 'Shelved' },
  { value: 'completed', label: 'Completed' },
  { value: 'invisible', label: 'Invisible' },
];

export type LandingSortColumn = 'domain' | 'name' | 'status';

export interface LandingSort {
  columnId: LandingSortColumn;
  direction: 'ascending' | 'descending';
}

const compareText = (a: string, b: string) => a.toLocaleLowerCase().localeCompare(b.toLocaleLowerCase());
const comparePosition = (a: Project, b: Project) => (a.position < b.position ? -1 : a.position > b.position ? 1 : 0);
const statusRank = (status: string) => {
  const rank = PROJECT_STATUS_OPTIONS.findIndex((option) => option.value === status);
  return rank < 0 ? PROJECT_STATUS_OPTIONS.length : rank;
};

/** Projects without a domain, or with one not loaded, count as an empty domain name. */
export function orderLandingRows(projects: readonly Project[], domains: readonly Domain[], sort: LandingSort | null): Project[] {
  const names = new Map(domains.map((domain) => [domain.id, domain.name]));
  const domainName = (project: Project) => (project.domain_id ? (names.get(project.domain_id) ?? '') : '');
  const sign = sort?.direction === 'descending' ? -1 : 1;
  const compare = (a: Project, b: Project): number => {
    switch (sort?.columnId) {
      case undefined:
        return compareText(domainName(a), domainName(b)) || comparePosition(a, b);
      case 'domain':
        return sign * compareText(domainName(a), domainName(b)) || compareText(a.name, b.name);
      case 'name':
        return sign * compareText(a.name, b.name);
      case 'status':
        return sign * (statusRank(a.status) - statusRank(b.status));
    }
  };
  return [...projects].sort(compare);
}
