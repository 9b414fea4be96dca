import type { FrameServices } from '../frame-services';
import { useNavigationStore, type NavigationMove } from './navigation-store';
import { VIEW_ACTION_LABELS } from './views';

export type NavigationTrail = Pick<FrameServices, 'recordAction' | 'captureAnalyticsEvent'>;

function record(move: NavigationMove, trail: NavigationTrail): void {
  if (move.kind !== 'opened') {
    trail.recordAction(move.kind === 'back' ? 'navigated_back' : 'navigated_forward');
    return;
  }
  const label = VIEW_ACTION_LABELS[move.view];
  if (!label) return;
  trail.recordAction(label);
  trail.captureAnalyticsEvent('view_opened', { view: label });
}

/** Records every move of the navigation in the trail from now on; returns the way to stop. */
export function followNavigation(trail: NavigationTrail): () => void {
  return useNavigationStore.subscribe((state, previous) => {
    if (state.lastMove && state.lastMove !== previous.lastMove) record(state.lastMove, trail);
  });
}
