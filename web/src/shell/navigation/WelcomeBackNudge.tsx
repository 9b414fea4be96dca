import { useRef } from 'react';
import { Button } from '../kit/Button';
import { Dialog, DialogContent, DialogDescription } from '../kit/Dialog';
import { useNavigationStore } from './navigation-store';

export interface WelcomeBackNudgeProps {
  /** Ends the welcome-back flow for this router. */
  onDismissFlow: () => void;
  openPlanningSheet: () => void;
}

export function WelcomeBackNudge({ onDismissFlow, openPlanningSheet }: WelcomeBackNudgeProps) {
  const planRef = useRef<HTMLButtonElement>(null);

  const planMyDay = () => {
    onDismissFlow();
    useNavigationStore.getState().setWelcomeBackActive(false);
    openPlanningSheet();
  };

  const diveIn = () => {
    const held = useNavigationStore.getState().pendingNavigation;
    onDismissFlow();
    // The hold must be gone before navigating, or the navigation would be held again.
    useNavigationStore.getState().setWelcomeBackActive(false);
    if (held) useNavigationStore.getState().navigateTo(held.view, held.entityId, { entityType: held.entityType });
  };

  return (
    <Dialog
      open
      onOpenChange={(open) => {
        if (!open) useNavigationStore.getState().dismissStaleNudge();
      }}
    >
      <DialogContent
        aria-label="Welcome back nudge"
        showCloseButton={false}
        className="welcome-back-nudge"
        onOpenAutoFocus={(event) => {
          event.preventDefault();
          planRef.current?.focus();
        }}
      >
        <DialogDescription>This may not reflect where you are right now. Want to start fresh?</DialogDescription>
        <div className="welcome-back-nudge-actions">
          <Button ref={planRef} variant="outline" onClick={planMyDay}>
            Plan my day
          </Button>
          <Button variant="outline" onClick={diveIn}>
            No, just dive in
          </Button>
        </div>
      </DialogContent>
    </Dialog>
  );
}
