import { useRef } from 'react';
import { flushSync } from 'react-dom';
import { Button } from '../kit/Button';
import { ArrowLeftIcon, ArrowRightIcon } from '../kit/icons';
import { useNavigationStore } from './navigation-store';

type Direction = 'back' | 'forward';

const LABELS: Record<Direction, string> = { back: 'Go back', forward: 'Go forward' };

function hasLostFocus(): boolean {
  const active = document.activeElement;
  return (
    !active ||
    active === document.body ||
    !active.isConnected ||
    (active instanceof HTMLButtonElement && active.disabled)
  );
}

/**
 * After a move the view is drawn anew, or the pressed control is disabled at the end of its
 * history; focus then goes to the same control of the region's new header, or to the other one.
 */
function restoreFocus(region: Element, direction: Direction): void {
  if (!hasLostFocus()) return;
  const other: Direction = direction === 'back' ? 'forward' : 'back';
  const controls = region.querySelector('[data-slot="back-forward"]');
  const target = [direction, other]
    .map((d) => controls?.querySelector<HTMLButtonElement>(`button[aria-label="${LABELS[d]}"]`))
    .find((button) => button && !button.disabled);
  target?.focus();
}

export function BackForwardControls() {
  const canGoBack = useNavigationStore((s) => s.backStack.length > 0);
  const canGoForward = useNavigationStore((s) => s.forwardStack.length > 0);
  const rootRef = useRef<HTMLDivElement>(null);

  const move = (direction: Direction) => {
    // Captured before the move: this header may be gone after it.
    const region = rootRef.current?.closest('main, aside') ?? document.body;
    flushSync(() => {
      const navigation = useNavigationStore.getState();
      if (direction === 'back') navigation.navigateBack();
      else navigation.navigateForward();
    });
    restoreFocus(region, direction);
  };

  return (
    <div ref={rootRef} className="back-forward" data-slot="back-forward">
      <Button variant="ghost" size="icon-xs" aria-label={LABELS.back} disabled={!canGoBack} onClick={() => move('back')}>
        <ArrowLeftIcon />
      </Button>
      <Button
        variant="ghost"
        size="icon-xs"
        aria-label={LABELS.forward}
        disabled={!canGoForward}
        onClick={() => move('forward')}
      >
        <ArrowRightIcon />
      </Button>
    </div>
  );
}
