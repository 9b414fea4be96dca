import type { ComponentType } from 'react';
import { ViewBody, ViewHeader } from '../layout/ViewHeader';
import type { TimeGapResult } from './time-gap-store';

export interface RoutedScreenProps {
  isPrimaryNavigation: boolean;
}

export interface DailyViewProps extends RoutedScreenProps {
  showWelcomeBanner: boolean;
  onDismissWelcomeBanner: () => void;
}

export interface EntityScreenProps extends RoutedScreenProps {
  entityId: string;
}

export interface WelcomeBackFlowProps {
  gapResult: TimeGapResult;
  onComplete: () => void;
}

export interface WhatsActiveListProps {
  showComplete: boolean;
  onDone?: () => void;
  onBack?: () => void;
}

export interface Screens {
  daily: ComponentType<DailyViewProps>;
  project: ComponentType<EntityScreenProps>;
  task: ComponentType<EntityScreenProps>;
  tagFilter: ComponentType<EntityScreenProps>;
  tagManagement: ComponentType<RoutedScreenProps>;
  filterManagement: ComponentType<RoutedScreenProps>;
  allProjects: ComponentType<RoutedScreenProps>;
  allRoutines: ComponentType<RoutedScreenProps>;
  settings: ComponentType<RoutedScreenProps>;
  welcomeBackFlow: ComponentType<WelcomeBackFlowProps>;
  whatsActiveList: ComponentType<WhatsActiveListProps>;
}

function NotBuiltYet({ title, screen }: { title: string; screen: string }) {
  return (
    <div className="view-page" data-testid="placeholder-screen" data-screen={screen}>
      <ViewHeader title={title} />
      <ViewBody>
        <p className="body">This screen is not built yet.</p>
      </ViewBody>
    </div>
  );
}

function placeholder<P>(title: string, screen: string): ComponentType<P> {
  const Placeholder = () => <NotBuiltYet title={title} screen={screen} />;
  Placeholder.displayName = `Placeholder(${screen})`;
  return Placeholder;
}

function WelcomeBackPlaceholder({ onComplete }: WelcomeBackFlowProps) {
  return (
    <div className="view-page" data-testid="placeholder-screen" data-screen="welcome-back">
      <ViewHeader title="Welcome back" />
      <ViewBody>
        <p className="body">This screen is not built yet.</p>
        <button type="button" className="kit-button" data-variant="outline" data-size="default" onClick={onComplete}>
          Continue
        </button>
      </ViewBody>
    </div>
  );
}

function WhatsActiveListPlaceholder() {
  return (
    <p className="body" data-testid="placeholder-screen" data-screen="whats-active-list">
      This list is not built yet.
    </p>
  );
}

const screens: Screens = {
  daily: placeholder<DailyViewProps>('Daily', 'daily'),
  project: placeholder<EntityScreenProps>('Project', 'project'),
  task: placeholder<EntityScreenProps>('Task', 'task'),
  tagFilter: placeholder<EntityScreenProps>('Filter', 'tag-filter'),
  tagManagement: placeholder<RoutedScreenProps>('Filters', 'tag-management'),
  filterManagement: placeholder<RoutedScreenProps>('Manage Filters', 'filter-management'),
  allProjects: placeholder<RoutedScreenProps>('All Projects', 'section-projects'),
  allRoutines: placeholder<RoutedScreenProps>('All Routines', 'section-routines'),
  settings: placeholder<RoutedScreenProps>('Settings', 'settings'),
  welcomeBackFlow: WelcomeBackPlaceholder,
  whatsActiveList: WhatsActiveListPlaceholder,
};

export function routedScreens(): Readonly<Screens> {
  return screens;
}

/** Each screen's own area hands its component in here at start. */
export function provideScreens(provided: Partial<Screens>): void {
  Object.assign(screens, provided);
}
