import { useStore } from 'zustand';
import { preferencesStore } from '../../services/preferences-store';
import { Button } from '../../shell/kit';
import './quick-add.css';

const WITH_TUTORIAL =
  "Welcome to Kestrow. Start by adding what's on your mind, or work on the Getting Started project we've included for you.";
const PLAIN = "Welcome to Kestrow. Start by adding what's on your mind.";

/**
 * The first-launch note above the daily list, until the user dismisses it for good. Its button
 * goes with it, so focus moves on to the element with `nextFocusId` (the quick-add box it speaks of).
 */
export function WelcomeBanner({ nextFocusId }: { nextFocusId?: string }) {
  const preferences = useStore(preferencesStore, (state) => state.preferences);
  const updatePreference = useStore(preferencesStore, (state) => state.updatePreference);
  if (!preferences || preferences.first_launch_complete === 1) return null;
  return (
    <section aria-label="Welcome" className="welcome-banner">
      <p>{preferences.tutorial_seeded === 1 ? WITH_TUTORIAL : PLAIN}</p>
      <Button
        size="icon-xs"
        variant="ghost"
        aria-label="Dismiss welcome message"
        onClick={() => {
          if (nextFocusId) document.getElementById(nextFocusId)?.focus();
          void updatePreference('first_launch_complete', 1);
        }}
      >
        ✕
      </Button>
    </section>
  );
}
