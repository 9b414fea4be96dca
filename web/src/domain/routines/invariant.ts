/** One pointer per routine chain. Its writes are upkeep: never part of an undo entry. */
import { query, systemMutate } from '../../data';
import { isTaskResolved, type Task } from '../task-record';

type ChainRow = Pick<Task, 'id' | 'is_next_action' | 'parent_task_id' | 'tree_position' | 'state' | 'routine_task_state'> & {
  project_type: string | null;
};

/** The item that should hold the pointer: the chain's own first item, else the first top-level one. */
function preferredHolder(rows: readonly ChainRow[], chainId: string): ChainRow | undefined {
  const own = rows.find((row) => row.id === chainId && row.parent_task_id === null);
  if (own) return own;
  const topLevel = rows.filter((row) => row.parent_task_id === null);
  topLevel.sort((a, b) => {
    const left = a.tree_position ?? '';
    const right = b.tree_position ?? '';
    return left < right ? -1 : left > right ? 1 : 0;
  });
  return topLevel[0];
}

export async function ensureRoutineChainNextActionInvariant(chainId: string): Promise<void> {
  if (!chainId) return;
  const rows = await query<ChainRow>('tasks.select_tasks_13', [chainId]);
  if (rows.length === 0 || rows.some((row) => row.project_type !== 'routine')) return;
  const holders = rows.filter((row) => row.is_next_action === 1);
  if (holders.length === 1) return;
  const preferred = preferredHolder(rows, chainId);
  if (holders.length === 0) {
    if (preferred && !rows.some((row) => isTaskResolved(row))) await systemMutate('tasks.update_tasks_23', [preferred.id]);
    return;
  }
  const keep = preferred && holders.includes(preferred) ? preferred : holders[0];
  for (const holder of holders) if (holder !== keep) await systemMutate('tasks.update_tasks_24', [holder.id]);
}
