/** Today's items with what the Daily view draws them with, reloaded on every refresh and undo. */
import { useCallback, useEffect, useState } from 'react';
import { getInboxProject, getProjectInfoBatch, type ProjectInfo } from '../../domain/projects';
import { getDailyMembershipCount, getTasksForDailyView } from '../../domain/task-reads';
import type { VisibleTask } from '../../domain/task-record';
import { subscribeUndoApplied } from '../../domain/undo-store';
import { useRefreshStore } from '../../shell/notices/refresh-store';
import { subscribeTaskClosed, type ClosedTask } from '../rows/closed-tasks';
import type { ColumnConfig } from '../columns/column-registry';
import { loadGlobalColumnConfig } from '../columns/column-config';

export interface DailyData {
  items: VisibleTask[];
  inboxId: string | null;
  membershipCount: number;
  projectInfo: Map<string, ProjectInfo>;
}

export interface DailyDataState {
  data: DailyData | null;
  columnConfig: ColumnConfig | null;
  setColumnConfig(config: ColumnConfig): void;
  failed: boolean;
  reload(): void;
}

/** The list without a task that is no longer open, as its next reload will read it. */
export function withoutTask(data: DailyData | null, { taskId, deleted }: ClosedTask): DailyData | null {
  if (!data?.items.some((item) => item.id === taskId)) return data;
  return {
    ...data,
    items: data.items.filter((item) => item.id !== taskId),
    membershipCount: deleted ? data.membershipCount - 1 : data.membershipCount,
  };
}

export function useDailyData(): DailyDataState {
  const refreshKey = useRefreshStore((s) => s.key);
  const [data, setData] = useState<DailyData | null>(null);
  const [columnConfig, setColumnConfig] = useState<ColumnConfig | null>(null);
  const [failed, setFailed] = useState(false);
  const [undoCount, setUndoCount] = useState(0);

  const reload = useCallback(() => setUndoCount((count) => count + 1), []);
  useEffect(() => subscribeUndoApplied(reload), [reload]);
  useEffect(() => subscribeTaskClosed((closed) => setData((shown) => withoutTask(shown, closed))), []);

  useEffect(() => {
    let live = true;
    (async () => {
      const [items, inbox, membershipCount] = await Promise.all([getTasksForDailyView(), getInboxProject(), getDailyMembershipCount()]);
      const projectInfo = await getProjectInfoBatch([...new Set(items.map((item) => item.project_id))]);
      if (live) {
        setData({ items, inboxId: inbox?.id ?? null, membershipCount, projectInfo });
        setFailed(false);
      }
    })().catch((error: unknown) => {
      console.error('[daily] the list could not be loaded:', error);
      if (live) setFailed(true);
    });
    return () => {
      live = false;
    };
  }, [refreshKey, undoCount]);

  useEffect(() => {
    let live = true;
    loadGlobalColumnConfig().then(
      (config) => live && setColumnConfig(config),
      () => {},
    );
    return () => {
      live = false;
    };
  }, [refreshKey]);

  return { data, columnConfig, setColumnConfig, failed, reload };
}
