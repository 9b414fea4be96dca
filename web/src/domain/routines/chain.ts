/** A routine's chain of items, its pointer, and where the pointer goes when an item is resolved. */
import { dayAtNoon, localDateText, localTimeText } from '../calendar';
import { getNextCompletionDate, getNextRecurrenceDate, safeParseRule } from '../recurrence';
import { isTaskResolved, type Task, type VisibleTask } from '../task-record';
import { getTaskTree, type TaskTreeNode } from '../task-tree';
import { isPlaceableToday } from './placement';

/** Where a routine successor's daily position goes when the pointer moves on. */
export type DailyPositionDecision =
  | { kind: 'allocate' }
  | { kind: 'inherit'; position: string | null }
  | { kind: 'none' }
  | { kind: 'keep' };

export interface ChainAdvancePlan {
  successor: { row: Task; day: string; decision: DailyPositionDecision } | null;
  missed: Task[];
  stalled: boolean;
}

function withoutTreeFields(node: TaskTreeNode): VisibleTask {
  const row: Partial<TaskTreeNode> = { ...node };
  delete row.children;
  delete row.depth;
  return row as VisibleTask;
}

/** The recurring rows of a task tree, depth first: a parent before its children, siblings in key order. */
export function chainOfTree(roots: readonly TaskTreeNode[]): VisibleTask[] {
  const chain: VisibleTask[] = [];
  const walk = (nodes: readonly TaskTreeNode[]) => {
    for (const node of nodes) {
      if (node.task_type === 'recurring' && node.deleted_at === null) chain.push(withoutTreeFields(node));
      walk(node.children);
    }
  };
  walk(roots);
  return chain;
}

export async function getRoutineChain(projectId: string): Promise<VisibleTask[]> {
  return chainOfTree(await getTaskTree(projectId));
}

export function pointerOf<T extends Pick<Task, 'is_next_action'>>(chain: readonly T[]): T | undefined {
  return chain.find((item) => item.is_next_action === 1);
}

/** Items with no rule, or a rule that no longer reads. */
export function findUnscheduledItems(chain: readonly Pick<Task, 'id' | 'recurrence_rule' | 'deleted_at'>[]): string[] {
  return chain.filter((item) => item.deleted_at === null && safeParseRule(item.recurrence_rule) === null).map((item) => item.id);
}

export function isRoutineStalled(chain: readonly Task[]): boolean {
  if (findUnscheduledItems(chain).length > 0) return true;
  const pointer = pointerOf(chain);
  const pointerOpen = pointer !== undefined && !isTaskResolved(pointer);
  return !pointerOpen && chain.some((item) => !isTaskResolved(item));
}

export function isCycleComplete(items: readonly Task[], resolvedIds: ReadonlySet<string>): boolean {
  return items.length > 0 && items.every((item) => isTaskResolved(item) || resolvedIds.has(item.id));
}

/** Where the successor's daily position goes, given the item just resolved. */
export function decideDailyPosition(
  resolved: Pick<Task, 'daily_position'>,
  successor: Pick<Task, 'id' | 'daily_position' | 'start_time'>,
  newDay: string,
  today: string,
  currentTime: string,
): DailyPositionDecision {
  const placeable = isPlaceableToday(
    { taskId: successor.id, day: newDay, startTime: successor.start_time, alreadyPlaced: false, removedToday: false },
    today,
    currentTime,
  );
  if (resolved.daily_position === null) {
    return successor.daily_position === null && placeable ? { kind: 'allocate' } : { kind: 'keep' };
  }
  if (newDay > today) return { kind: 'none' };
  return placeable ? { kind: 'inherit', position: resolved.daily_position } : { kind: 'keep' };
}

/** The next day an item falls on: a "completion" rule counts from now, a calendar rule from the anchor. */
function nextItemDay(item: Task, now: Date, anchor: Date): string | null {
  const rule = safeParseRule(item.recurrence_rule);
  if (!rule) return null;
  return rule.type === 'completion' ? getNextCompletionDate(rule, now) : getNextRecurrenceDate(rule, anchor, true);
}

/**
 * After the pointer `resolvedId` is resolved: the first later open item whose next day is today or
 * later takes the pointer; open items whose day has already passed are missed on the way.
 */
export function planChainAdvance(chain: readonly Task[], resolvedId: string, now: Date): ChainAdvancePlan {
  const index = chain.findIndex((item) => item.id === resolvedId);
  const resolved = chain[index];
  if (!resolved) return { successor: null, missed: [], stalled: false };
  const today = localDateText(now);
  const currentTime = localTimeText(now);
  const leader = chain[0] as Task;
  const anchor = dayAtNoon(leader.due_date ?? leader.planned_date ?? today);
  const missed: Task[] = [];
  for (const item of chain.slice(index + 1)) {
    if (isTaskResolved(item)) continue;
    const day = nextItemDay(item, now, anchor);
    if (day === null) continue;
    if (day >= today) {
      const decision = decideDailyPosition(resolved, item, day, today, currentTime);
      return { successor: { row: item, day, decision }, missed, stalled: false };
    }
    missed.push(item);
  }
  const stalled = chain.some((item) => item.id !== resolvedId && !isTaskResolved(item));
  return { successor: null, missed, stalled };
}
