import type { ComponentType } from 'react';
import type { FrameServices } from '../frame-services';
import type { LayoutSlots } from '../layout/slots';
import { ViewHeader } from '../layout/ViewHeader';
import type { Screens, WelcomeBackFlowProps } from '../navigation/screens';

function marked<P>(title: string, screen: string): ComponentType<P> {
  const Marked = () => (
    <div className="view-page" data-testid="placeholder-screen" data-screen={screen}>
      <ViewHeader title={title} />
    </div>
  );
  Marked.displayName = `Screen(${screen})`;
  return Marked;
}

function WelcomeBack({ onComplete }: WelcomeBackFlowProps) {
  return (
    <div className="view-page" data-testid="placeholder-screen" data-screen="welcome-back">
      <ViewHeader title="Welcome back" />
      <button type="button" onClick={onComplete}>
        Continue
      </button>
    </div>
  );
}

function WhatsActiveList() {
  return <p data-testid="placeholder-screen" data-screen="whats-active-list" />;
}

/** Screens that only say which one is showing; a test replaces the ones it looks into. */
export function fakeScreens(given: Partial<Screens> = {}): Screens {
  return {
    daily: marked('Daily', 'daily'),
    project: marked('Project', 'project'),
    task: marked('Task', 'task'),
    tagFilter: marked('Filter', 'tag-filter'),
    tagManagement: marked('Filters', 'tag-management'),
    filterManagement: marked('Manage Filters', 'filter-management'),
    allProjects: marked('All Projects', 'section-projects'),
    allRoutines: marked('All Routines', 'section-routines'),
    settings: marked('Settings', 'settings'),
    welcomeBackFlow: WelcomeBack,
    whatsActiveList: WhatsActiveList,
    ...given,
  };
}

const Empty = () => null;

/** Layout places left empty, except the ones a test fills. */
export function emptySlots(given: Partial<LayoutSlots> = {}): LayoutSlots {
  return {
    sidebar: Empty,
    sidebarSearch: Empty,
    paletteButton: Empty,
    commandPalette: Empty,
    planningSheet: Empty,
    bugReportButton: Empty,
    crashBanner: Empty,
    bugComposerHost: Empty,
    ...given,
  };
}

/** Services that do nothing and find no Inbox, except the ones a test gives. */
export function fakeFrame(given: Partial<FrameServices> = {}): FrameServices {
  return {
    recordAction: () => {},
    captureAnalyticsEvent: () => {},
    captureError: () => Promise.resolve(),
    openPlanningSheet: () => {},
    getInboxProject: () => Promise.resolve(null),
    setViewPreference: () => Promise.resolve(),
    ...given,
  };
}
