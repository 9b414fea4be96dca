import { useEffect, useState } from 'react';
import { getDomains, type Domain } from '../domain/domains';
import { getLandingPageProjects, hasAnyProjectsOfType, type Project, type ProjectType } from '../domain/projects';
import { subscribeUndoApplied } from '../domain/undo-store';
import { Button } from '../shell/kit/Button';
import { EmptyState } from '../shell/kit/EmptyState';
import { useLayoutMode } from '../shell/layout/layout-mode';
import { ViewBody, ViewHeader } from '../shell/layout/ViewHeader';
import { useRefreshStore } from '../shell/notices/refresh-store';
import { LandingProjectRow } from './LandingProjectRow';
import { orderLandingRows, type LandingSort, type LandingSortColumn } from './landing-order';
import './landing.css';

export interface LandingPageParameters {
  projectType: ProjectType;
  title: string;
  emptyText: string;
  filteredEmptyText: string;
}

const COLUMNS: readonly { id: LandingSortColumn; label: string }[] = [
  { id: 'domain', label: 'Domain' },
  { id: 'name', label: 'Name' },
  { id: 'status', label: 'Status' },
];

function nextSort(current: LandingSort | null, columnId: LandingSortColumn): LandingSort {
  const direction = current?.columnId === columnId && current.direction === 'ascending' ? 'descending' : 'ascending';
  return { columnId, direction };
}

/** Every project, or every routine, in one grid. */
export function ProjectLandingPage({ projectType, title, emptyText, filteredEmptyText }: LandingPageParameters) {
  const [showAll, setShowAll] = useState(false);
  const [showInvisible, setShowInvisible] = useState(false);
  const [sort, setSort] = useState<LandingSort | null>(null);
  const [projects, setProjects] = useState<Project[]>([]);
  const [domains, setDomains] = useState<Domain[]>([]);
  const [anyExist, setAnyExist] = useState(false);
  const [tick, setTick] = useState(0);
  const refreshKey = useRefreshStore((s) => s.key);
  const compact = useLayoutMode() === 'compact';

  useEffect(() => subscribeUndoApplied(() => setTick((n) => n + 1)), []);

  useEffect(() => {
    let live = true;
    Promise.all([
      getLandingPageProjects({ projectType, includeShelved: showAll, includeCompleted: showAll, includeInvisible: showInvisible }),
      getDomains(),
      hasAnyProjectsOfType(projectType),
    ]).then(
      ([loaded, loadedDomains, any]) => {
        if (!live) return;
        setProjects(loaded);
        setDomains(loadedDomains);
        setAnyExist(any);
      },
      (error: unknown) => console.error('Landing page load failed:', error),
    );
    return () => {
      live = false;
    };
  }, [projectType, showAll, showInvisible, tick, refreshKey]);

  const rows = orderLandingRows(projects, domains, sort);
  const isRoutine = projectType === 'routine';

  return (
    <section className="view-page" aria-label={title} data-screen={isRoutine ? 'section-routines' : 'section-projects'}>
      <ViewHeader title={title} />
      <ViewBody>
        {!anyExist ? (
          <EmptyState message={emptyText} />
        ) : (
          <>
            <div role="group" aria-label={`${title} controls`} className="management-toolbar">
              <div className="management-toolbar-end">
                <Button variant="ghost" size="xs" aria-pressed={showAll} onClick={() => setShowAll((on) => !on)}>
                  {showAll ? 'Show active' : 'Show all'}
                </Button>
                <Button variant="ghost" size="xs" aria-pressed={showInvisible} onClick={() => setShowInvisible((on) => !on)}>
                  {showInvisible ? 'Hide invisible' : 'Show invisible'}
                </Button>
              </div>
            </div>
            {rows.length === 0 ? (
              <EmptyState message={filteredEmptyText} />
            ) : (
              <div role="grid" aria-label={title} className={compact ? 'landing-grid-compact' : 'management-grid landing-grid'}>
                {!compact && (
                  <div role="row" className="management-row" aria-label={`${title} column headers`}>
                    {COLUMNS.map((column) => {
                      const state = sort?.columnId === column.id ? `, sorted ${sort.direction}` : '';
                      return (
                        <span role="columnheader" key={column.id}>
                          <button
                            type="button"
                            className="grid-header-cell"
                            aria-label={`${column.label}${state}. Click to sort`}
                            onClick={() => setSort((current) => nextSort(current, column.id))}
                          >
                            {column.label}
                            {sort?.columnId === column.id && <span aria-hidden="true">{sort.direction === 'ascending' ? ' ↑' : ' ↓'}</span>}
                          </button>
                        </span>
                      );
                    })}
                    <span role="columnheader" aria-hidden="true" />
                  </div>
                )}
                {rows.map((project) => (
                  <LandingProjectRow
                    key={project.id}
                    project={project}
                    domains={domains}
                    isRoutine={isRoutine}
                    compact={compact}
                    onChanged={() => setTick((n) => n + 1)}
                  />
                ))}
              </div>
            )}
          </>
        )}
      </ViewBody>
    </section>
  );
}

export function AllProjectsPage() {
  return (
    <ProjectLandingPage
      projectType="standard"
      title="All Projects"
      emptyText="No projects yet. Add a project from the sidebar."
      filteredEmptyText="No projects match the current filters."
    />
  );
}

export function AllRoutinesPage() {
  return (
    <ProjectLandingPage
      projectType="routine"
      title="All Routines"
      emptyText="No routines yet. Add a routine from the sidebar."
      filteredEmptyText="No routines match the current filters."
    />
  );
}
