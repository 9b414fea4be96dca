import { useEffect, useState } from 'react';
import { getDomains, type Domain } from '../domain/domains';
import { getLandingPageProjects, hasAnyProjectsOfType, type Project, type ProjectType } from '../domain/projects';
import { Button } from '../shell/kit/Button';
import { EmptyState } from '../shell/kit/EmptyState';
import { useIsCoarsePointer, useLayoutMode } from '../shell/layout/layout-mode';
import { ViewBody, ViewHeader } from '../shell/layout/ViewHeader';
import { useRefreshStore } from '../shell/notices/refresh-store';
import { buildGridTemplate, getVisibleColumns } from '../workspace/columns/column-layout';
import { PROJECT_LIST_COLUMN_CONFIG, PROJECT_LIST_COLUMNS, type ColumnConfig } from '../workspace/columns/column-registry';
import { ColumnHeaderRow } from '../workspace/grid/ColumnHeaderRow';
import { GridToolbar } from '../workspace/grid/GridToolbar';
import { SortableFlatList } from '../workspace/grid/SortableFlatList';
import type { SortPair } from '../workspace/grid/task-sort';
import { subscribeUndoReload } from '../workspace/rows/landed-rows';
import { LandingProjectRow } from './LandingProjectRow';
import { orderLandingRows, type LandingSort, type LandingSortColumn } from './landing-order';
import './landing.css';

const keepUnstored = async () => {};

export interface LandingPageParameters {
  projectType: ProjectType;
  title: string;
  emptyText: string;
  filteredEmptyText: string;
}

const NO_SORT: SortPair = { primary: null, secondary: null };

/** Landing rows order by one column; a secondary sort has nothing to break here. */
function landingSortOf(pair: SortPair): LandingSort | null {
  const primary = pair.primary;
  if (!primary || !['domain', 'name', 'status'].includes(primary.columnId)) return null;
  return { columnId: primary.columnId as LandingSortColumn, direction: primary.direction };
}

/** Every project, or every routine, in one grid. */
export function ProjectLandingPage({ projectType, title, emptyText, filteredEmptyText }: LandingPageParameters) {
  const [showAll, setShowAll] = useState(false);
  const [showInvisible, setShowInvisible] = useState(false);
  const [sort, setSort] = useState<SortPair>(NO_SORT);
  // The layout is fixed and never stored; a column moved in the header stays moved while the page is open.
  const [config, setConfig] = useState<ColumnConfig>(PROJECT_LIST_COLUMN_CONFIG);
  const [projects, setProjects] = useState<Project[]>([]);
  const [domains, setDomains] = useState<Domain[]>([]);
  // Null until the first read: before it the page is not known to be empty.
  const [anyExist, setAnyExist] = useState<boolean | null>(null);
  const [tick, setTick] = useState(0);
  const refreshKey = useRefreshStore((s) => s.key);
  const compact = useLayoutMode() === 'compact';
  const isCoarse = useIsCoarsePointer();

  useEffect(() => subscribeUndoReload(() => setTick((n) => n + 1)), []);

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

  const rows = orderLandingRows(projects, domains, landingSortOf(sort));
  const isRoutine = projectType === 'routine';
  const options = { isCompact: compact, isCoarse };
  const columns = getVisibleColumns(PROJECT_LIST_COLUMNS, config, options);

  return (
    <section className="view-page" aria-label={title} data-screen={isRoutine ? 'section-routines' : 'section-projects'}>
      <ViewHeader title={title} />
      <ViewBody>
        {anyExist === null ? null : !anyExist ? (
          <EmptyState message={emptyText} />
        ) : (
          <div className="task-grid">
            <GridToolbar
              ariaLabel={title}
              columnRegistry={PROJECT_LIST_COLUMNS}
              columnConfig={config}
              onColumnConfigChanged={setConfig}
              onColumnPersist={keepUnstored}
              showColumnSettings={false}
              trailing={
                <>
                  <Button variant="ghost" size="xs" aria-pressed={showAll} onClick={() => setShowAll((on) => !on)}>
                    {showAll ? 'Show active' : 'Show all'}
                  </Button>
                  <Button variant="ghost" size="xs" aria-pressed={showInvisible} onClick={() => setShowInvisible((on) => !on)}>
                    {showInvisible ? 'Hide invisible' : 'Show invisible'}
                  </Button>
                </>
              }
            />
            {rows.length === 0 ? (
              <EmptyState message={filteredEmptyText} />
            ) : (
              <div
                role="grid"
                aria-label={title}
                aria-rowcount={rows.length + (compact ? 0 : 1)}
                data-grid="landing"
                data-grid-container="true"
                className="task-grid-container"
                data-block={compact || undefined}
                style={compact ? undefined : { gridTemplateColumns: buildGridTemplate(PROJECT_LIST_COLUMNS, config, options) }}
              >
                {!compact && (
                  <ColumnHeaderRow
                    columnRegistry={PROJECT_LIST_COLUMNS}
                    columnConfig={config}
                    sort={sort}
                    onSortColumn={(pair) => setSort({ primary: pair.primary, secondary: null })}
                    onConfigChanged={setConfig}
                    onPersistColumnOrder={keepUnstored}
                    ariaLabel={title}
                    {...options}
                  />
                )}
                <SortableFlatList
                  items={rows}
                  getItemId={(project) => project.id}
                  getItemLabel={(project) => project.name}
                  ariaLabel={`${title} rows`}
                  headerRowCount={compact ? 0 : 1}
                  renderRow={(project, focus) => (
                    <LandingProjectRow
                      project={project}
                      domains={domains}
                      columns={columns}
                      isRoutine={isRoutine}
                      compact={compact}
                      focus={focus}
                      onChanged={() => setTick((n) => n + 1)}
                    />
                  )}
                />
              </div>
            )}
          </div>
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
