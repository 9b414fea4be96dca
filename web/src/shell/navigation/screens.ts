import type { ComponentType } from 'react';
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
