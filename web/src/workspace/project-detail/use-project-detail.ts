import { useCallback, useEffect, useRef, useState } from 'react';
import { getArchivedTasksWithGhosts, hasArchivedTasks, type ArchivedTaskRow } from '../../domain/archive';
import { getDomains, type Domain } from '../../domain/domains';
import { getProject, type Project } from '../../domain/projects';
import { getTagsForProject, getTagsForTasks, type Tag, type TagWithTask } from '../../domain/tags';
import { taskTreeOf, type TaskTreeNode } from '../../domain/task-tree';
import { getTasksForProject, type VisibleTask } from '../../domain/tasks';
import { usePageReload } from '../detail/use-page-reload';
import { byFlatPosition, treeFromRows } from './archive-tree';

export interface ProjectDetailData {
  project: Project | null;
  domain: Domain | null;
  domains: Domain[];
  rows: VisibleTask[];
  /** The project the rows belong to, so a page that switched never shows another's rows as its own. */
  rowsProjectId: string | null;
  /** The archive's rows as read, ghosts included, which its tree nests; null for the live rows. */
  archived: ArchivedTaskRow[] | null;
  tags: Tag[];
  /** The rows' tags; null while the first read of this project's tags is still out. */
  tagsByTask: ReadonlyMap<string, TagWithTask[]> | null;
  hasArchivedItems: boolean;
}

export const NO_TAGS: ReadonlyMap<string, TagWithTask[]> = new Map();

const EMPTY: ProjectDetailData = {
  project: null,
  domain: null,
  domains: [],
  rows: [],
  rowsProjectId: null,
  archived: null,
  tags: [],
  tagsByTask: NO_TAGS,
  hasArchivedItems: false,
};

function domainOf(domains: readonly Domain[], project: Project): Domain | null {
  return domains.find((candidate) => candidate.id === project.domain_id) ?? null;
}

/** The tree body's nodes: the live rows in tree order, or the archive nested as read. */
export function projectTreeOf(rows: readonly VisibleTask[], archived: readonly ArchivedTaskRow[] | null): TaskTreeNode[] {
  // One read of the rows serves both bodies: the tree is the same rows in tree order.
  return archived ? treeFromRows(archived) : taskTreeOf(rows);
}

export function useProjectDetail(
  projectId: string,
  archiveMode: boolean,
  leaveArchiveMode: () => void,
): { data: ProjectDetailData; loadData: () => Promise<void> } {
  const [data, setData] = useState<ProjectDetailData>(EMPTY);
  const shown = useRef({ projectId, archiveMode });
  shown.current = { projectId, archiveMode };
  const leave = useRef(leaveArchiveMode);
  leave.current = leaveArchiveMode;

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
      setData({ project, domain, domains, rows, rowsProjectId: projectId, archived, tags, tagsByTask, hasArchivedItems: true });
      return;
    }
    const [project, domains, rows, tags, hasArchived] = await Promise.all([
      getProject(projectId),
      getDomains(),
      getTasksForProject(projectId),
      getTagsForProject(projectId),
      hasArchivedTasks(projectId),
    ]);
    if (!project || stale()) return;
    const domain = domainOf(domains, project);
    const read = { project, domain, domains, rows, rowsProjectId: projectId, archived: null, tags, hasArchivedItems: hasArchived };
    // The rows are published before their tags: the page draws them at once only while no column
    // shows tags, and whether one does may not be known yet. A reload keeps the tags it had.
    setData((current) => ({ ...read, tagsByTask: current.rowsProjectId === projectId ? current.tagsByTask : null }));
    const tagsByTask = rows.length > 0 ? await getTagsForTasks(rows.map((row) => row.id)) : NO_TAGS;
    if (stale()) return;
    // Rows drawn by a later load since keep their own tags, which that load is reading.
    setData((current) => (current.rows === rows ? { ...current, tagsByTask } : current));
  }, [projectId, archiveMode]);

  useEffect(() => {
    setData((current) => (current.project?.id === projectId ? current : EMPTY));
  }, [projectId]);

  usePageReload(loadData);

  return { data, loadData };
}
