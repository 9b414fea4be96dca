import type { ArchivedTaskRow } from '../../domain/archive';
import type { TaskTreeNode } from '../../domain/task-tree';

type ArchiveRow = ArchivedTaskRow & { is_routine?: number };

/** Nests archived rows in the order given: a row under its parent when the parent is among them. */
export function treeFromRows(rows: readonly ArchiveRow[]): TaskTreeNode[] {
  const byId = new Map<string, TaskTreeNode>();
  const roots: TaskTreeNode[] = [];
  for (const row of rows) byId.set(row.id, { ...row, is_routine: row.is_routine ?? 0, depth: 0, children: [] });
  for (const row of rows) {
    const node = byId.get(row.id)!;
    const parent = row.parent_task_id !== null ? byId.get(row.parent_task_id) : undefined;
    if (parent && parent !== node) parent.children.push(node);
    else roots.push(node);
  }
  const setDepth = (node: TaskTreeNode, depth: number, seen: Set<string>) => {
    if (seen.has(node.id)) return;
    seen.add(node.id);
    node.depth = depth;
    for (const child of node.children) setDepth(child, depth + 1, seen);
  };
  const seen = new Set<string>();
  for (const root of roots) setDepth(root, 0, seen);
  return roots;
}

/** Sorted by `flat_position` as text, a missing key as empty. */
export function byFlatPosition<T extends { flat_position: string | null }>(rows: readonly T[]): T[] {
  return [...rows].sort((a, b) => {
    const left = a.flat_position ?? '';
    const right = b.flat_position ?? '';
    return left < right ? -1 : left > right ? 1 : 0;
  });
}
