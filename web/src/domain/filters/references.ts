/** View references inside filters, and the check that refuses loops and deep nesting. */
import type { FilterDocument, FilterGroup } from './document';

/** The most views a path may hold before the next one counts as too deep. */
const MAX_VIEW_PATH = 8;

export interface ViewReferenceProblem {
  kind: 'cycle' | 'depth_exceeded';
  path: string[];
}

/** The `viewId` of every "view" pill under the group, depth first in document order. */
export function collectViewReferences(group: FilterGroup): string[] {
  const found: string[] = [];
  const walk = (node: FilterGroup) => {
    for (const child of node.children) {
      if (child.type === 'group') walk(child);
      else if (child.pill.kind === 'view') found.push(child.pill.viewId);
    }
  };
  walk(group);
  return found;
}

export function findViewReferenceProblem(
  startId: string,
  lookup: (viewId: string) => FilterDocument | null | undefined,
): ViewReferenceProblem | null {
  const path: string[] = [];
  const onPath = new Set<string>();
  const cleared = new Set<string>();

  const enter = (viewId: string): ViewReferenceProblem | null => {
    if (onPath.has(viewId)) return { kind: 'cycle', path: [...path, viewId] };
    if (path.length > MAX_VIEW_PATH) return { kind: 'depth_exceeded', path: [...path, viewId] };
    if (cleared.has(viewId)) return null;
    const document = lookup(viewId);
    if (!document) {
      cleared.add(viewId);
      return null;
    }
    path.push(viewId);
    onPath.add(viewId);
    for (const reference of collectViewReferences(document.root)) {
      const problem = enter(reference);
      if (problem) return problem;
    }
    path.pop();
    onPath.delete(viewId);
    cleared.add(viewId);
    return null;
  };

  return enter(startId);
}
