/** The tree body's pure rules: which nodes are expanded, which rows show, and where keys move a task. */

export interface TreeNodeLike {
  id: string;
  title: string;
  children: TreeNodeLike[];
}

export interface VisibleTreeRow<N extends TreeNodeLike> {
  node: N;
  depth: number;
  parent: N | null;
}

export function allParentIds(nodes: readonly TreeNodeLike[]): Set<string> {
  const ids = new Set<string>();
  const walk = (list: readonly TreeNodeLike[]) => {
    for (const node of list) {
      if (node.children.length > 0) ids.add(node.id);
      walk(node.children);
    }
  };
  walk(nodes);
  return ids;
}

/**
 * Expansion after the tree is replaced: parents new to the tree open, the user's collapsed
 * parents stay collapsed.
 */
export function nextExpansion(expanded: ReadonlySet<string>, previousParents: ReadonlySet<string>, nodes: readonly TreeNodeLike[]): Set<string> {
  const next = new Set<string>();
  for (const id of allParentIds(nodes)) if (expanded.has(id) || !previousParents.has(id)) next.add(id);
  return next;
}

/** The nodes in pre-order, descending only into expanded ones. */
export function visibleRows<N extends TreeNodeLike>(nodes: readonly N[], expanded: ReadonlySet<string>): VisibleTreeRow<N>[] {
  const rows: VisibleTreeRow<N>[] = [];
  const walk = (list: readonly N[], depth: number, parent: N | null) => {
    for (const node of list) {
      rows.push({ node, depth, parent });
      if (expanded.has(node.id)) walk(node.children as N[], depth + 1, node);
    }
  };
  walk(nodes, 0, null);
  return rows;
}

export function findParent<N extends TreeNodeLike>(nodes: readonly N[], id: string): { parent: N | null; siblings: readonly N[] } | null {
  const index = nodes.findIndex((node) => node.id === id);
  if (index >= 0) return { parent: null, siblings: nodes };
  for (const node of nodes) {
    const children = node.children as N[];
    if (children.some((child) => child.id === id)) return { parent: node, siblings: children };
    const found = findParent(children, id);
    if (found) return found;
  }
  return null;
}

export function containsNode(node: TreeNodeLike, id: string): boolean {
  return node.id === id || node.children.some((child) => containsNode(child, id));
}

export type IndentMove =
  | { kind: 'under'; taskId: string; parentId: string; parentTitle: string }
  | { kind: 'top'; taskId: string };

/** Alt+ArrowRight: under the previous sibling; null for the first of its list. */
export function indentMove(nodes: readonly TreeNodeLike[], id: string): IndentMove | null {
  const place = findParent(nodes, id);
  if (!place) return null;
  const index = place.siblings.findIndex((node) => node.id === id);
  const previous = place.siblings[index - 1];
  return previous ? { kind: 'under', taskId: id, parentId: previous.id, parentTitle: previous.title } : null;
}

/** Alt+ArrowLeft: under the grandparent, or to the top level; null for a root. */
export function outdentMove(nodes: readonly TreeNodeLike[], id: string): IndentMove | null {
  const place = findParent(nodes, id);
  if (!place?.parent) return null;
  const above = findParent(nodes, place.parent.id);
  const grandparent = above?.parent ?? null;
  return grandparent ? { kind: 'under', taskId: id, parentId: grandparent.id, parentTitle: grandparent.title } : { kind: 'top', taskId: id };
}
