/** The what's-active review: its cards, the swipe rule and which card an undo brings back. */
import { getDomains } from '../../domain/domains';
import { getVisibleProjects } from '../../domain/projects';
import type { UndoEntry } from '../../data';
import { matchesMedia } from '../../shell/media';

export interface ActiveCard {
  id: string;
  type: 'project';
  name: string;
  domainName: string | null;
  domainColor: string | null;
}

export type CardAction = 'keep' | 'shelve' | 'complete';
export type CardDirection = 'up' | 'left' | 'right';

export const DIRECTION_OF: Readonly<Record<CardAction, CardDirection>> = { keep: 'up', shelve: 'left', complete: 'right' };

export interface HandledCard {
  id: string;
  direction: CardDirection;
  /** The undo entry the card's own change made; none for a keep. */
  entryId: string | null;
}

export async function loadActiveCards(): Promise<ActiveCard[]> {
  const [projects, domains] = await Promise.all([getVisibleProjects(), getDomains()]);
  const byId = new Map(domains.map((domain) => [domain.id, domain]));
  return projects
    .filter((project) => project.status === 'active' && project.is_inbox !== 1)
    .map((project) => {
      const domain = project.domain_id ? byId.get(project.domain_id) : undefined;
      return { id: project.id, type: 'project', name: project.name, domainName: domain?.name ?? null, domainColor: domain?.color ?? null };
    });
}

export const SWIPE_MIN_VELOCITY = 0.3;

export interface SwipeRelease {
  velocity: [number, number];
  movement: [number, number];
}

/** What a released swipe asks for; null for a slow one or a direction with no action. */
export function swipeAction({ velocity, movement }: SwipeRelease, showComplete: boolean): CardAction | null {
  if (Math.max(Math.abs(velocity[0]), Math.abs(velocity[1])) < SWIPE_MIN_VELOCITY) return null;
  const [dx, dy] = movement;
  if (Math.abs(dy) > Math.abs(dx)) return dy < 0 ? 'keep' : null;
  if (dx > 0) return showComplete ? 'complete' : null;
  return dx < 0 ? 'shelve' : null;
}

/**
 * The card an undo brings back: the most recent one whose own change is no longer on the undo
 * stack; failing that, a kept card on top (a keep wrote nothing, so any undo returns it).
 */
export function cardToReturn(handled: readonly HandledCard[], undoStack: readonly UndoEntry[]): HandledCard | null {
  const stillDone = new Set(undoStack.map((entry) => entry.id));
  for (let index = handled.length - 1; index >= 0; index -= 1) {
    const card = handled[index];
    if (card?.entryId && !stillDone.has(card.entryId)) return card;
  }
  const last = handled[handled.length - 1];
  return last && last.entryId === null ? last : null;
}

export function prefersReducedMotion(): boolean {
  const root = document.documentElement.classList;
  if (root.contains('reduce-motion')) return true;
  if (root.contains('allow-motion')) return false;
  return matchesMedia('(prefers-reduced-motion: reduce)');
}
