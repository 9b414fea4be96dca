/** What the tag-filter view checks and tells before it saves, and how it reads broken references. */
import {
  collectViewReferences,
  findViewReferenceProblem,
  parseFilterDocument,
  type FilterDocument,
  type FilterGroup,
  type FilterNode,
} from '../../domain/filters';
import type { BrokenTerm, SavedView } from '../../domain/saved-views';

export const UNSAVED_VIEW_ID = '__unsaved__';

export function emptyFilter(): FilterDocument {
  return { version: 2, root: { type: 'group', combinator: 'AND', children: [] } };
}

/**
 * The error that stops a save when the edited filter would reach itself through its view pills
 * or nest too deep; null when it may be saved.
 */
export function referenceProblemText(filter: FilterDocument, viewId: string | null, views: readonly SavedView[]): string | null {
  if (collectViewReferences(filter.root).length === 0) return null;
  const startId = viewId ?? UNSAVED_VIEW_ID;
  const documents = new Map<string, FilterDocument>();
  for (const view of views) {
    const document = parseFilterDocument(view.filter_json);
    if (document) documents.set(view.id, document);
  }
  documents.set(startId, filter);
  const problem = findViewReferenceProblem(startId, (id) => documents.get(id));
  if (!problem) return null;
  if (problem.kind === 'depth_exceeded') {
    return "Can't save — this filter would nest more than 8 saved-view levels deep. Flatten one of the referenced views.";
  }
  const names = new Map(views.map((view) => [view.id, view.name]));
  const path = problem.path.map((id) => (id === UNSAVED_VIEW_ID ? 'this filter' : (names.get(id) ?? id))).join(' → ');
  return `Can't save — this filter would reference itself through ${path}.`;
}

export function brokenNoticeText(terms: readonly BrokenTerm[]): string {
  const [only] = terms;
  if (terms.length === 1 && only) {
    const what = only.kind === 'view' ? 'saved view' : 'tag';
    return `The ${what} '${only.label}' was deleted and has been removed from this filter.`;
  }
  return `${terms.length} items were deleted and have been removed from this filter.`;
}

function refersTo(node: FilterNode, terms: readonly BrokenTerm[]): boolean {
  if (node.type !== 'pill') return false;
  const pill = node.pill;
  return terms.some((term) =>
    term.kind === 'tag' ? pill.kind === 'tag' && pill.tagId === term.id : pill.kind === 'view' && pill.viewId === term.id,
  );
}

function withoutTerms(group: FilterGroup, terms: readonly BrokenTerm[]): FilterGroup {
  return {
    ...group,
    children: group.children
      .filter((child) => !refersTo(child, terms))
      .map((child) => (child.type === 'group' ? withoutTerms(child, terms) : child)),
  };
}

/** The filter without the pills that point at the removed tags and views the notices name. */
export function dropBrokenPills(filter: FilterDocument, terms: readonly BrokenTerm[]): FilterDocument {
  if (terms.length === 0) return filter;
  return { ...filter, root: withoutTerms(filter.root, terms) };
}
