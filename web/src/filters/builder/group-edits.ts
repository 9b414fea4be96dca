/** Edits of a filter group; each returns a new group and leaves the one given untouched. */
import type { FilterGroup, FilterNode, Pill } from '../../domain/filters';

export function emptyGroup(): FilterGroup {
  return { type: 'group', combinator: 'AND', children: [] };
}

export function appendChild(group: FilterGroup, child: FilterNode): FilterGroup {
  return { ...group, children: [...group.children, child] };
}

export function replaceChild(group: FilterGroup, index: number, child: FilterNode): FilterGroup {
  return { ...group, children: group.children.map((existing, i) => (i === index ? child : existing)) };
}

export function removeChild(group: FilterGroup, index: number): FilterGroup {
  return { ...group, children: group.children.filter((_, i) => i !== index) };
}

export function flipPolarity(pill: Pill): Pill {
  return { ...pill, polarity: pill.polarity === 'include' ? 'exclude' : 'include' };
}

/** The pills of a group with their places among all the group's children. */
export function pillsOf(group: FilterGroup): { pill: Pill; index: number }[] {
  return group.children.flatMap((child, index) => (child.type === 'pill' ? [{ pill: child.pill, index }] : []));
}

export function groupsOf(group: FilterGroup): { group: FilterGroup; index: number }[] {
  return group.children.flatMap((child, index) => (child.type === 'group' ? [{ group: child, index }] : []));
}
