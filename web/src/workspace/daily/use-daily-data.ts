/** Today's items with what the Daily view draws them with, reloaded on every refresh and undo. */
import { useCallback, useEffect, useRef, useState } from 'react';
import { belowFoldFlagsWritten } from '../../domain/daily-planning';
import { getInboxProject, getProjectInfoBatch, type ProjectInfo } from '../../domain/projects';
import { getDailyMembershipCount, getTasksForDailyView } from '../../domain/task-reads';
import type { VisibleTask } from '../../domain/task-record';
import { UNDO_LIMIT, undoStore } from '../../domain/undo-store';
import { useRefreshStore } from '../../shell/notices/refresh-store';
import { notifyUndoDrawnFromKept, subscribeDailyTaskCreated, subscribeTaskClosed, subscribeUndoReload, type ClosedTask } from '../rows/landed-rows';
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

/**
 * The list with a task shown as it was written, in the place its daily key gives it, as the next
 * reload will read it; `joinsCount` when it becomes one of today's tasks again.
 */
export function withTask(data: DailyData | null, task: VisibleTask, joinsCount: boolean): DailyData | null {
  if (!data || !data.projectInfo.has(task.project_id) || task.daily_position === null) return data;
  const items = data.items.filter((item) => item.id !== task.id);
  const key = task.daily_position;
  const after = (item: VisibleTask) =>
    item.daily_position !== null && (item.daily_position > key || (item.daily_position === key && item.id > task.id));
  const at = items.findIndex(after);
  items.splice(at === -1 ? items.length : at, 0, task);
  const counted = joinsCount && items.length > data.items.length;
  return { ...data, items, membershipCount: counted ? data.membershipCount + 1 : data.membershipCount };
}

/** The list with the below-fold flags `flags` gives, so its fold stands where those writes put it. */
export function withBelowFold(data: DailyData | null, flags: ReadonlyMap<string, number>): DailyData | null {
  if (!data || flags.size === 0) return data;
  let changed = false;
  const items = data.items.map((item) => {
    const flag = flags.get(item.id);
    if (flag === undefined || flag === item.is_below_fold) return item;
    changed = true;
    return { ...item, is_below_fold: flag };
  });
  return changed ? { ...data, items } : data;
}

/**
 * Rows a list dropped on a change, kept until the change is undone, by the entry that undoes it;
 * the entry may be told after the row has gone.
 */
function closedRows() {
  const kept = new Map<string, { task: VisibleTask; deleted: boolean }>();
  const lastDropped = new Map<string, VisibleTask>();
  const bounded = <V>(map: Map<string, V>) => {
    const oldest = map.keys().next();
    if (map.size > UNDO_LIMIT && !oldest.done) map.delete(oldest.value);
  };
  return {
    drop(closed: ClosedTask, shown: VisibleTask | undefined) {
      if (shown) lastDropped.set(closed.taskId, shown);
      bounded(lastDropped);
      const task = shown ?? lastDropped.get(closed.taskId);
      if (!closed.undoEntryId || !task) return;
      lastDropped.delete(closed.taskId);
      kept.set(closed.undoEntryId, { task, deleted: closed.deleted });
      bounded(kept);
    },
    take(entryId: string) {
      const row = kept.get(entryId);
      kept.delete(entryId);
      return row;
    },
  };
}

export function useDailyData(): DailyDataState {
  const refreshKey = useRefreshStore((s) => s.key);
  const [data, setData] = useState<DailyData | null>(null);
  const [columnConfig, setColumnConfig] = useState<ColumnConfig | null>(null);
  const [failed, setFailed] = useState(false);
  const [undoCount, setUndoCount] = useState(0);

  const reload = useCallback(() => setUndoCount((count) => count + 1), []);
  useEffect(() => subscribeUndoReload(reload), [reload]);
  const shownRef = useRef<DailyData | null>(null);
  shownRef.current = data;
  const [dropped] = useState(closedRows);
  useEffect(
    () =>
      subscribeTaskClosed((closed) => {
        dropped.drop(closed, shownRef.current?.items.find((item) => item.id === closed.taskId));
        setData((shown) => withoutTask(shown, closed));
      }),
    [dropped],
  );
  // The undo puts the row back as it was before the change, and the fold where the undo's writes
  // put it (the change moved it); the reload that follows checks it.
  useEffect(
    () =>
      undoStore.subscribe((notice) => {
        const row = notice.kind === 'undone' ? dropped.take(notice.entry.id) : undefined;
        if (!row) return;
        const flags = belowFoldFlagsWritten(notice.entry.reverseOps);
        setData((shown) => withBelowFold(withTask(shown, row.task, row.deleted), flags));
        notifyUndoDrawnFromKept();
      }),
    [dropped],
  );
  useEffect(() => subscribeDailyTaskCreated((task) => setData((shown) => withTask(shown, task, true))), []);

  useEffect(() => {
    let live = true;
    (async () => {
      // The projects the list shows already are read beside the rows; only new ones wait for them.
      const shown = shownRef.current;
      const known = [...new Set([...(shown?.projectInfo.keys() ?? []), ...(shown?.inboxId ? [shown.inboxId] : [])])];
      const [items, inbox, membershipCount, knownInfo] = await Promise.all([
        getTasksForDailyView(),
        getInboxProject(),
        getDailyMembershipCount(),
        getProjectInfoBatch(known),
      ]);
      // The Inbox's stays, for the tasks quick add puts there.
      const used = new Set([...items.map((item) => item.project_id), ...(inbox ? [inbox.id] : [])]);
      const missing = [...used].filter((id) => !knownInfo.has(id));
      const projectInfo = new Map([...knownInfo, ...(await getProjectInfoBatch(missing))].filter(([id]) => used.has(id)));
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
