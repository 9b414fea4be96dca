import { useCallback, useEffect, useRef, useState } from 'react';
import { getArchivedTasksWithGhosts, hasArchivedTasks } from '../../domain/archive';
import { getDomains, type Domain } from '../../domain/domains';
import { getProject, type Project } from '../../domain/projects';
import { getTagsForProject, getTagsForTasks, type Tag, type TagWithTask } from '../../domain/tags';
import { getTaskTree, type TaskTreeNode } from '../../domain/task-tree';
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
  tree: TaskTreeNode[];
  tags: Tag[];
  tagsByTask: Map<string, TagWithTask[]>;
  hasArchivedItems: boolean;
}

const EMPTY: ProjectDetailData = {
  project: null,
  domain: null,
  domains: [],
  rows: [],
  rowsProjectId: null,
  tree: [],
  tags: [],
  tagsByTask: new Map(),
  hasArchivedItems: false,
};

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
    const project = await getProject(projectId);
    if (!project || stale()) return;
    const domains = await getDomains();
    const domain = domains.find((candidate) => candidate.id === project.domain_id) ?? null;
    if (archiveMode) {
      const archived = await getArchivedTasksWithGhosts(projectId);
      if (stale()) return;
      if (!archived.some((row) => !row.isGhost)) {
        leave.current();
        return;
      }
      const tags = await getTagsForProject(projectId);
      const rows = byFlatPosition(archived).map((row) => ({ ...row, is_routine: project.project_type === 'routine' ? 1 : 0 }));
      const tree = treeFromRows(archived);
      const tagsByTask = await getTagsForTasks(rows.map((row) => row.id));
      if (stale()) return;
      setData({ project, domain, domains, rows, rowsProjectId: projectId, tree, tags, tagsByTask, hasArchivedItems: true });
      return;
    }
    const [rows, tags, tree, hasArchived] = await Promise.all([
      getTasksForProject(projectId),
      getTagsForProject(projectId),
      getTaskTree(projectId),
      hasArchivedTasks(projectId),
    ]);
    const tagsByTask = rows.length > 0 ? await getTagsForTasks(rows.map((row) => row.id)) : new Map<string, TagWithTask[]>();
    if (stale()) return;
    setData({ project, domain, domains, rows, rowsProjectId: projectId, tree, tags, tagsByTask, hasArchivedItems: hasArchived });
  }, [projectId, archiveMode]);

  useEffect(() => {
    setData((current) => (current.project?.id === projectId ? current : EMPTY));
  }, [projectId]);

  usePageReload(loadData);

  return { data, loadData };
}
