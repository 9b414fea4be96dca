import { useEffect, useState } from 'react';
import { LoadingState } from '../kit/LoadingState';
import { hostErrorMessage } from '../../bridge/host-error';
import { InlineAlert } from '../kit/InlineAlert';
import { ViewBody, ViewHeader } from '../layout/ViewHeader';
import type { FrameServices } from '../frame-services';
import { navigateBack, useNavigationStore } from './navigation-store';
import type { Screens } from './screens';
import { useTimeGapStore } from './time-gap-store';
import { WelcomeBackNudge } from './WelcomeBackNudge';

const INBOX_MISSING = 'Project not found';

export type RouterServices = Pick<FrameServices, 'openPlanningSheet' | 'getInboxProject'>;

export interface ViewRouterProps {
  screens: Screens;
  frame: RouterServices;
  view: string;
  /** Overrides the store's selected entity (the detail panel passes its own). */
  entityId?: string | null;
  isPrimaryNavigation: boolean;
}

function PlanningRoute({ screens, openPlanningSheet, isPrimaryNavigation }: { screens: Screens; openPlanningSheet: () => void; isPrimaryNavigation: boolean }) {
  // Every navigation replaces the history list, so each arrival at "planning" asks for the sheet.
  const history = useNavigationStore((s) => s.backStack);
  useEffect(() => {
    openPlanningSheet();
  }, [history, openPlanningSheet]);
  const Daily = screens.daily;
  return <Daily isPrimaryNavigation={isPrimaryNavigation} showWelcomeBanner={false} onDismissWelcomeBanner={() => {}} />;
}

export function WhatsActivePage({ screens }: { screens: Screens }) {
  const List = screens.whatsActiveList;
  return (
    <div className="view-page view-page-padded">
      <ViewHeader title="What's active?" />
      <List showComplete={false} onBack={navigateBack} />
    </div>
  );
}

export function InboxPage({
  screens,
  getInboxProject,
  isPrimaryNavigation,
}: {
  screens: Screens;
  getInboxProject: RouterServices['getInboxProject'];
  isPrimaryNavigation: boolean;
}) {
  const [inbox, setInbox] = useState<{ id: string } | string | undefined>(undefined);
  useEffect(() => {
    let live = true;
    getInboxProject().then(
        (project) => live && setInbox(project ?? INBOX_MISSING),
        (error: unknown) => live && setInbox(hostErrorMessage(error)),
      );
    return () => {
      live = false;
    };
  }, [getInboxProject]);
  const Project = screens.project;
  return (
    <LoadingState isLoading={inbox === undefined}>
      {/* Children draw while a short load is under way: nothing until the read answers. */}
      {inbox === undefined ? null : typeof inbox === 'object' ? (
        <Project entityId={inbox.id} isPrimaryNavigation={isPrimaryNavigation} />
      ) : (
        <div className="view-page">
          <ViewHeader title="Inbox" />
          <ViewBody>
            <InlineAlert type="error">{inbox}</InlineAlert>
          </ViewBody>
        </div>
      )}
    </LoadingState>
  );
}

export function ViewRouter({ screens, frame, view, entityId, isPrimaryNavigation }: ViewRouterProps) {
  const selectedEntityId = useNavigationStore((s) => s.selectedEntityId);
  const showStaleNudge = useNavigationStore((s) => s.showStaleNudge);
  const gapResult = useTimeGapStore((s) => s.gapResult);
  const [welcomeDismissed, setWelcomeDismissed] = useState(false);
  const id = entityId !== undefined ? entityId : selectedEntityId;

  const eligible =
    gapResult !== null && !gapResult.isFirstLaunch && gapResult.tier !== 'active' && !welcomeDismissed && view === 'daily';
  const fullFlow = eligible && gapResult.tier !== 'short';

  useEffect(() => {
    if (!fullFlow) return;
    useNavigationStore.getState().setWelcomeBackActive(true);
    return () => useNavigationStore.getState().setWelcomeBackActive(false);
  }, [fullFlow]);

  if (fullFlow && gapResult) {
    const Flow = screens.welcomeBackFlow;
    return (
      <>
        <Flow
          gapResult={gapResult}
          onComplete={() => {
            setWelcomeDismissed(true);
            useNavigationStore.getState().setWelcomeBackActive(false);
          }}
        />
        {showStaleNudge && (
          <WelcomeBackNudge onDismissFlow={() => setWelcomeDismissed(true)} openPlanningSheet={frame.openPlanningSheet} />
        )}
      </>
    );
  }

  const daily = (
    <screens.daily
      isPrimaryNavigation={isPrimaryNavigation}
      showWelcomeBanner={eligible && gapResult?.tier === 'short'}
      onDismissWelcomeBanner={() => setWelcomeDismissed(true)}
    />
  );

  switch (view) {
    case 'inbox':
      return <InboxPage screens={screens} getInboxProject={frame.getInboxProject} isPrimaryNavigation={isPrimaryNavigation} />;
    case 'project':
      return id ? <screens.project entityId={id} isPrimaryNavigation={isPrimaryNavigation} /> : daily;
    case 'task':
      return id ? <screens.task entityId={id} isPrimaryNavigation={isPrimaryNavigation} /> : daily;
    case 'tag-filter':
      return id ? <screens.tagFilter entityId={id} isPrimaryNavigation={isPrimaryNavigation} /> : daily;
    case 'filter-new':
      return <screens.tagFilter entityId="" isPrimaryNavigation={isPrimaryNavigation} />;
    case 'tag-management':
      return <screens.tagManagement isPrimaryNavigation={isPrimaryNavigation} />;
    case 'filter-management':
      return <screens.filterManagement isPrimaryNavigation={isPrimaryNavigation} />;
    case 'section-projects':
      return <screens.allProjects isPrimaryNavigation={isPrimaryNavigation} />;
    case 'section-routines':
      return <screens.allRoutines isPrimaryNavigation={isPrimaryNavigation} />;
    case 'whats-active':
      return <WhatsActivePage screens={screens} />;
    case 'planning':
      return <PlanningRoute screens={screens} openPlanningSheet={frame.openPlanningSheet} isPrimaryNavigation={isPrimaryNavigation} />;
    case 'settings':
      return <screens.settings isPrimaryNavigation={isPrimaryNavigation} />;
    default:
      return daily;
  }
}
