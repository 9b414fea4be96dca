import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { getArchivedTasksWithGhosts, type ArchivedTaskRow } from '../../domain/archive';
import { getBlockerCountsForProject } from '../../domain/blockers';
import { getDomains, type Domain } from '../../domain/domains';
import { getProject, type Project } from '../../domain/projects';
import { getTagsForProject, getTagsForProjectTasks, getTagsForTasks, type Tag, type TagWithTask } from '../../domain/tags';
import { taskTreeOf, type ListTreeNode } from '../../domain/task-tree';
import { getProjectListRow, getProjectListRows } from '../../domain/task-reads';
import type { ListTask } from '../../domain/task-record';
import { usePageReload } from '../detail/use-page-reload';
import { loadGridView } from '../grid/use-grid-view-state';
import { byFlatPosition, treeFromRows } from './archive-tree';

export interface ProjectDetailData {
  project: Project | null;
  domain: Domain | null;
  domains: Domain[];
  rows: ListTask[];
  /** The project the rows belong to, so a page that switched never shows another's rows as its own. */
  rowsProjectId: string | null;
  /** The archive's rows as read, ghosts included, which its tree nests; null for the live rows. */
  archived: ArchivedTaskRow[] | null;
  tags: Tag[];
  /** The rows' tags. */
  tagsByTask: ReadonlyMap<string, TagWithTask[]>;
  /** The live rows' blocker counts, read with their tags; undefined where the grid reads its own. */
  blockerCounts: ReadonlyMap<string, number> | undefined;
  hasArchivedItems: boolean;
}

const NO_TAGS: ReadonlyMap<string, TagWithTask[]> = new Map();

const EMPTY: ProjectDetailData = {
  project: null,
  domain: null,
  domains: [],
  rows: [],
  rowsProjectId: null,
  archived: null,
  tags: [],
  tagsByTask: NO_TAGS,
  blockerCounts: undefined,
  hasArchivedItems: false,
};

const hasArchivedRow = (rows: readonly ListTask[]) => rows.some((row) => row.archived === 1);

function domainOf(domains: readonly Domain[], project: Project): Domain | null {
  return domains.find((candidate) => candidate.id === project.domain_id) ?? null;
}

/**
 * The live rows with their tags and blocker counts. The three reads name the project, not the
 * rows, so they go out together and the page draws once with all of them.
 */
async function readLiveRows(
  projectId: string,
): Promise<{ rows: ListTask[]; tagsByTask: ReadonlyMap<string, TagWithTask[]>; blockerCounts: ReadonlyMap<string, number> }> {
  const [rows, tagsByTask, blockerCounts] = await Promise.all([
    getProjectListRows(projectId),
    getTagsForProjectTasks(projectId),
    getBlockerCountsForProject(projectId),
  ]);
  return { rows, tagsByTask, blockerCounts };
}

/** The tree body's nodes: the live rows in tree order, or the archive nested as read. */
export function projectTreeOf(rows: readonly ListTask[], archived: readonly ArchivedTaskRow[] | null): ListTreeNode[] {
  // One read of the rows serves both bodies: the tree is the same rows in tree order.
  return archived ? treeFromRows(archived) : taskTreeOf(rows);
}

export function useProjectDetail(
  projectId: string,
  archiveMode: boolean,
  leaveArchiveMode: () => void,
): { data: ProjectDetailData; loadData: () => Promise<void>; loadRow: (taskId: string) => Promise<void> } {
  const [data, setData] = useState<ProjectDetailData>(EMPTY);
  const shown = useRef({ projectId, archiveMode });
  shown.current = { projectId, archiveMode };
  const latest = useRef(data);
  latest.current = data;
  const leave = useRef(leaveArchiveMode);
  leave.current = leaveArchiveMode;
  // The rows' reads leave while the page first renders, ahead of the reads its shell sends from
  // effects; the first load takes them, later loads read afresh.
  const early = useMemo(() => {
    const reads = archiveMode ? null : readLiveRows(projectId);
    // The grid draws once its stored mode and filters are known: they come with the rows.
    void loadGridView('project', projectId);
    if (!reads) return null;
    // A failure is the load's to handle, which may take the reads only a moment later.
    reads.catch(() => {});
    return { reads, taken: false };
  }, [projectId, archiveMode]);

  const loadData = useCallback(async () => {
    const stale = () => shown.current.projectId !== projectId || shown.current.archiveMode !== archiveMode;
    // Every read that needs only the project's id goes out at once; in the archive the rows' tags wait for the rows.
    if (archiveMode) {
      const [project, domains, archived, tags] = await Promise.all([
        getProject(projectId),
        getDomains(),
        getArchivedTasksWithGhosts(projectId),
        getTagsForProject(projectId),
        loadGridView('project', projectId),
      ]);
      if (!project || stale()) return;
      if (!archived.some((row) => !row.isGhost)) {
        leave.current();
        return;
      }
      const rows = byFlatPosition(archived).map((row) => ({ ...row, is_routine: project.project_type === 'routine' ? 1 : 0 }));
      const tagsByTask = await getTagsForTasks(rows.map((row) => row.id));
      if (stale()) return;
      const domain = domainOf(domains, project);
      setData({
        project,
        domain,
        domains,
        rows,
        rowsProjectId: projectId,
        archived,
        tags,
        tagsByTask,
        blockerCounts: undefined,
        hasArchivedItems: true,
      });
      return;
    }
    const asked = early && !early.taken ? early.reads : readLiveRows(projectId);
    if (early) early.taken = true;
    const [{ rows, tagsByTask, blockerCounts }, project, domains, tags] = await Promise.all([
      asked,
      getProject(projectId),
      getDomains(),
      getTagsForProject(projectId),
      loadGridView('project', projectId),
    ]);
    if (!project || stale()) return;
    const domain = domainOf(domains, project);
    // The page's rows hold the archived ones too, so they answer whether the archive has any.
    const hasArchivedItems = hasArchivedRow(rows);
    setData({ project, domain, domains, rows, rowsProjectId: projectId, archived: null, tags, tagsByTask, blockerCounts, hasArchivedItems });
  }, [projectId, archiveMode, early]);

  // A write to one row's own columns reads that row back; a row that left the list reloads it.
  const loadRow = useCallback(
    async (taskId: string) => {
      const before = latest.current;
      const index = archiveMode || before.rowsProjectId !== projectId ? -1 : before.rows.findIndex((row) => row.id === taskId);
      if (index < 0) return loadData();
      const row = await getProjectListRow(taskId);
      if (!row || row.project_id !== projectId) return loadData();
      setData((current) => {
        // A whole read since then holds the row as it is now.
        if (current.rows !== before.rows) return current;
        const rows = current.rows.slice();
        rows[index] = row;
        return { ...current, rows, hasArchivedItems: hasArchivedRow(rows) };
      });
    },
    [projectId, archiveMode, loadData],
  );

  useEffect(() => {
    setData((current) => (current.project?.id === projectId ? current : EMPTY));
  }, [projectId]);

  usePageReload(loadData);

  return { data, loadData, loadRow };
}
