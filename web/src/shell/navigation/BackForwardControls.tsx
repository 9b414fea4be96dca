import { Button } from '../kit/Button';
import { ArrowLeftIcon, ArrowRightIcon } from '../kit/icons';
import { useNavigationStore } from './navigation-store';

export function BackForwardControls() {
  const canGoBack = useNavigationStore((s) => s.backStack.length > 0);
  const canGoForward = useNavigationStore((s) => s.forwardStack.length > 0);
  return (
    <div className="back-forward" data-slot="back-forward">
      <Button
        variant="ghost"
        size="icon-xs"
        aria-label="Go back"
        disabled={!canGoBack}
        onClick={() => useNavigationStore.getState().navigateBack()}
      >
        <ArrowLeftIcon />
      </Button>
      <Button
        variant="ghost"
        size="icon-xs"
        aria-label="Go forward"
        disabled={!canGoForward}
        onClick={() => useNavigationStore.getState().navigateForward()}
      >
        <ArrowRightIcon />
      </Button>
    </div>
  );
}
