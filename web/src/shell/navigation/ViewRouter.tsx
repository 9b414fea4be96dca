import { useEffect, useState } from 'react';
import { LoadingState } from '../kit/LoadingState';
import { ViewHeader } from '../layout/ViewHeader';
import { shellServices } from '../services';
import { navigateBack, useNavigationStore } from './navigation-store';
import { routedScreens } from './screens';
import { useTimeGapStore } from './time-gap-store';
import { WelcomeBackNudge } from './WelcomeBackNudge';

export interface ViewRouterProps {
  view: string;
  /** Overrides the store's selected entity (the detail panel passes its own). */
  entityId?: string | null;
  isPrimaryNavigation: boolean;
}

function PlanningRoute({ isPrimaryNavigation }: { isPrimaryNavigation: boolean }) {
  // Every navigation replaces the history list, so each arrival at "planning" asks for the sheet.
  const history = useNavigationStore((s) => s.backStack);
  useEffect(() => {
    shellServices().openPlanningSheet();
  }, [history]);
  const Daily = routedScreens().daily;
  return <Daily isPrimaryNavigation={isPrimaryNavigation} showWelcomeBanner={false} onDismissWelcomeBanner={() => {}} />;
}

export function WhatsActivePage() {
  const List = routedScreens().whatsActiveList;
  return (
    <div className="view-page view-page-padded">
      <ViewHeader title="What's active?" />
      <List showComplete={false} onBack={navigateBack} />
    </div>
  );
}

export function InboxPage({ isPrimaryNavigation }: { isPrimaryNavigation: boolean }) {
  const [inbox, setInbox] = useState<{ id: string } | null | undefined>(undefined);
  useEffect(() => {
    let live = true;
    shellServices()
      .getInboxProject()
      .then(
        (project) => live && setInbox(project),
        () => live && setInbox(null),
      );
    return () => {
      live = false;
    };
  }, []);
  const Project = routedScreens().project;
  return (
    <LoadingState isLoading={inbox === undefined}>
      {inbox ? (
        <Project entityId={inbox.id} isPrimaryNavigation={isPrimaryNavigation} />
      ) : (
        <p className="body" data-testid="placeholder-screen" data-screen="inbox">
          This screen is not built yet.
        </p>
      )}
    </LoadingState>
  );
}

export function ViewRouter({ view, entityId, isPrimaryNavigation }: ViewRouterProps) {
  const selectedEntityId = useNavigationStore((s) => s.selectedEntityId);
  const showStaleNudge = useNavigationStore((s) => s.showStaleNudge);
  const gapResult = useTimeGapStore((s) => s.gapResult);
  const [welcomeDismissed, setWelcomeDismissed] = useState(false);
  const id = entityId !== undefined ? entityId : selectedEntityId;
  const screens = routedScreens();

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
        {showStaleNudge && <WelcomeBackNudge onDismissFlow={() => setWelcomeDismissed(true)} />}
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
      return <InboxPage isPrimaryNavigation={isPrimaryNavigation} />;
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
      return <WhatsActivePage />;
    case 'planning':
      return <PlanningRoute isPrimaryNavigation={isPrimaryNavigation} />;
    case 'settings':
      return <screens.settings isPrimaryNavigation={isPrimaryNavigation} />;
    default:
      return daily;
  }
}
