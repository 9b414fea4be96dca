import { useStore } from 'zustand';
import { useEffect, type ComponentType } from 'react';
import { startSyncPoll } from '../ai-access/sync-poll';
import { isBackupSupported } from '../backup/platform';
import { useDailyAutoBackup } from '../backup/daily-backup';
import { getDatabase } from '../data';
import { flushDiagnosticLog } from '../services/diagnostic-log';
import { preferencesStore } from '../services/preferences-store';
import { endSession, getSessionStartedAt, useSessionAnalytics } from '../diagnostics/session';
import { flushPendingNotes, notesHavePendingSaves } from '../notes/open-notes';
import { useAutoArchive } from '../workspace/auto-archive';
import { useAppearance, useThemeAttribute } from '../shell/appearance/appearance';
import { invoke, listen } from '../bridge/invoke';
import { AppLayout } from '../shell/layout/AppLayout';
import { useNavigationStore } from '../shell/navigation/navigation-store';
import type { FrameServices } from '../shell/frame-services';
import type { LayoutSlots } from '../shell/layout/slots';
import type { Screens } from '../shell/navigation/screens';

export const CLOSE_REQUESTED_EVENT = 'window:close-requested';

function destroyWindow(): Promise<void> {
  return invoke('plugin:window|destroy').then(() => {});
}

function holdClose(): Promise<void> {
  useNavigationStore.setState({ unsavedChangesIntent: { kind: 'close' } });
  // A held close only puts back the crash marker that the close request removed.
  return endSession({ intercepted: true, sessionStartedAtMs: getSessionStartedAt(), destroy: destroyWindow });
}

/**
 * The last seconds of typing in a note are saved before the window goes; a note that cannot be
 * saved counts as an unsaved change, so the user is asked instead of losing it.
 */
async function settleClose(): Promise<void> {
  const nav = useNavigationStore.getState();
  if (nav.unsavedChangesActive || nav.secondaryUnsavedChangesActive) return holdClose();
  if (notesHavePendingSaves() && !(await flushPendingNotes())) return holdClose();
  // The window closes either way; the log keeps what it saved last.
  await flushDiagnosticLog().catch(() => {});
  return endSession({ intercepted: false, sessionStartedAtMs: getSessionStartedAt(), destroy: destroyWindow });
}

/**
 * Holds every close request of the window: with unsaved changes the user is asked, otherwise the
 * session is ended and the window destroyed. Registering the listener is what holds the close.
 */
function useCloseGuard(): void {
  useEffect(() => {
    if (!isBackupSupported()) return;
    let unlisten: (() => void) | null = null;
    let unmounted = false;
    listen(CLOSE_REQUESTED_EVENT, () => {
      void settleClose();
    })
      .then((stop) => {
        if (unmounted) stop();
        else unlisten = stop;
      })
      .catch((error: unknown) => console.warn('onCloseRequested registration skipped:', error));
    return () => {
      unmounted = true;
      unlisten?.();
    };
  }, []);
}

function useOutsideChangePoll(): void {
  useEffect(() => {
    if (!isBackupSupported()) return;
    const poll = startSyncPoll(getDatabase);
    return () => poll.stop();
  }, []);
}

/** What the frame shows and runs that is built in folders above it; the composition chooses them. */
export interface ApplicationParts {
  slots: LayoutSlots;
  screens: Screens;
  UrgentUpdateBanner: ComponentType;
  UnsavedChangesDialog: ComponentType<{ open: boolean; onStay: () => void; onDiscardAndLeave: () => void }>;
  useGlobalShortcuts(): void;
  useDailyPlacementPoll(): void;
}

/** The frame of the running program: its background work, the close guard and the layout. */
export function AppShell({ parts, frame }: { parts: ApplicationParts; frame: FrameServices }) {
  useAppearance();
  parts.useGlobalShortcuts();
  useThemeAttribute();
  useAutoArchive();
  useDailyAutoBackup();
  parts.useDailyPlacementPoll();
  useSessionAnalytics(useStore(preferencesStore, (s) => s.preferences?.analytics_enabled === 1));
  useCloseGuard();
  useOutsideChangePoll();

  const closeIntent = useNavigationStore((s) => s.unsavedChangesIntent?.kind === 'close');
  const { UrgentUpdateBanner, UnsavedChangesDialog } = parts;
  return (
    <div className="app-frame" data-slot="app-frame">
      <UrgentUpdateBanner />
      <div className="app-shell" data-slot="app-shell">
        <AppLayout slots={parts.slots} screens={parts.screens} frame={frame} />
      </div>
      <UnsavedChangesDialog
        open={closeIntent}
        onStay={() => useNavigationStore.getState().resolveUnsavedChangesIntent('cancel')}
        onDiscardAndLeave={() => {
          useNavigationStore.getState().resolveUnsavedChangesIntent('proceed');
          destroyWindow().catch((error: unknown) => console.error('Failed to close the window:', error));
        }}
      />
    </div>
  );
}
