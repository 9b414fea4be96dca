import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { getArchivedTasksWithGhosts, type ArchivedTaskRow } from '../../domain/archive';
import { getBlockerCountsByTaskIds } from '../../domain/blockers';
import { getDomains, type Domain } from '../../domain/domains';
import { getProject, type Project } from '../../domain/projects';
import { getTagsForProject, getTagsForTasks, type Tag, type TagWithTask } from '../../domain/tags';
import { taskTreeOf, type ListTreeNode } from '../../domain/task-tree';
import { getProjectListRow, getProjectListRows } from '../../domain/task-reads';
import type { ListTask } from '../../domain/task-record';
import { usePageReload } from '../detail/use-page-reload';
import { byFlatPosition, treeFromRows } from './archive-tree';

export interface ProjectDetailData {
  project: Project | null;
  domain: Domain | null;
  domains: Domain[];
  rows: ListTask[];
  /** The project the rows belong to, so a page that switched never shows another's rows as its own. */
  rowsProjectId: string | null;
  /** Counts the whole reads of the rows; a row read back alone keeps it. */
  rowsRead: number;
  /** The archive's rows as read, ghosts included, which its tree nests; null for the live rows. */
  archived: ArchivedTaskRow[] | null;
  tags: Tag[];
  /** The rows' tags; null while the first read of this project's tags is still out. */
  tagsByTask: ReadonlyMap<string, TagWithTask[]> | null;
  /** The live rows' blocker counts, read with their tags; undefined where the grid reads its own. */
  blockerCounts: ReadonlyMap<string, number> | undefined;
  hasArchivedItems: boolean;
}

export const NO_TAGS: ReadonlyMap<string, TagWithTask[]> = new Map();

const EMPTY: ProjectDetailData = {
  project: null,
  domain: null,
  domains: [],
  rows: [],
  rowsProjectId: null,
  rowsRead: 0,
  archived: null,
  tags: [],
  tagsByTask: NO_TAGS,
  blockerCounts: undefined,
  hasArchivedItems: false,
};
const NO_COUNTS: ReadonlyMap<string, number> = new Map();

const hasArchivedRow = (rows: readonly ListTask[]) => rows.some((row) => row.archived === 1);

function domainOf(domains: readonly Domain[], project: Project): Domain | null {
  return domains.find((candidate) => candidate.id === project.domain_id) ?? null;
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
  // Numbers the whole reads as they are published, so a late answer never lands on a later read's rows.
  const reads = useRef(0);
  const leave = useRef(leaveArchiveMode);
  leave.current = leaveArchiveMode;
  // The rows' read leaves while the page first renders, ahead of the reads its shell sends from
  // effects; the first load takes it, later loads read afresh.
  const early = useMemo(() => {
    if (archiveMode) return null;
    const rows = getProjectListRows(projectId);
    // Its failure is the load's to handle, which may take the read only a moment later.
    rows.catch(() => {});
    return { rows, taken: false };
  }, [projectId, archiveMode]);

  const loadData = useCallback(async () => {
    const stale = () => shown.current.projectId !== projectId || shown.current.archiveMode !== archiveMode;
    // Every read that needs only the project's id goes out at once; only the rows' tags wait, for the rows.
    if (archiveMode) {
      const [project, domains, archived, tags] = await Promise.all([
        getProject(projectId),
        getDomains(),
        getArchivedTasksWithGhosts(projectId),
        getTagsForProject(projectId),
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
      const rowsRead = ++reads.current;
      setData({
        project,
        domain,
        domains,
        rows,
        rowsProjectId: projectId,
        rowsRead,
        archived,
        tags,
        tagsByTask,
        blockerCounts: undefined,
        hasArchivedItems: true,
      });
      return;
    }
    const asked = early && !early.taken ? early.rows : getProjectListRows(projectId);
    if (early) early.taken = true;
    const [rows, project, domains, tags] = await Promise.all([asked, getProject(projectId), getDomains(), getTagsForProject(projectId)]);
    if (!project || stale()) return;
    const domain = domainOf(domains, project);
    const read = ++reads.current;
    // The page's rows hold the archived ones too, so they answer whether the archive has any.
    const hasArchivedItems = hasArchivedRow(rows);
    const fresh = { project, domain, domains, rows, rowsProjectId: projectId, rowsRead: read, archived: null, tags, hasArchivedItems };
    // The rows are published before their tags: the page draws them at once only while no column
    // shows tags, and whether one does may not be known yet. A reload keeps the tags and counts it had.
    setData((current) => {
      const same = current.rowsProjectId === projectId && current.archived === null;
      return { ...fresh, tagsByTask: same ? current.tagsByTask : null, blockerCounts: same ? current.blockerCounts : NO_COUNTS };
    });
    const ids = rows.map((row) => row.id);
    // Both reads need the ids and nothing else, so they go out together; each lands on its own.
    const ofThisRead = (apply: (current: ProjectDetailData) => ProjectDetailData) =>
      setData((current) => (!stale() && current.rowsRead === read ? apply(current) : current));
    await Promise.all([
      getTagsForTasks(ids).then((tagsByTask) => ofThisRead((current) => ({ ...current, tagsByTask }))),
      getBlockerCountsByTaskIds(ids).then((blockerCounts) => ofThisRead((current) => ({ ...current, blockerCounts }))),
    ]);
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
