/**
 * The running application's half of the composition root: its screens, layout pieces and background
 * hooks. Loaded apart from the start-up's code (see app.tsx), since a new file's first screen is the
 * consent gate, which needs none of it.
 */
import type { ComponentType } from 'react';
import { BackupsSection } from '../backup-settings/BackupsSection';
import { DeleteAllDataDialog } from '../backup-settings/DeleteAllDataDialog';
import { BugReportButton } from '../diagnostics/BugButton';
import { BugComposerHost } from '../diagnostics/BugComposerHost';
import { CrashBanner } from '../diagnostics/CrashBanner';
import type { ReportReaders } from '../diagnostics/report-data';
import { getBlockersForTask } from '../domain/blockers';
import { getProject } from '../domain/projects';
import { searchTasksAndProjects } from '../domain/search';
import { getDirectTagsForTask, getTagsForProject } from '../domain/tags';
import { getDirectChildTasks, getTask, getTasksForProject } from '../domain/task-reads';
import { FilterManagementView } from '../filters/management/FilterManagementView';
import { TagManagementView } from '../filters/management/TagManagementView';
import { TagFilterView } from '../filters/tag-filter/TagFilterView';
import { AllProjectsPage, AllRoutinesPage } from '../landing/ProjectLandingPage';
import { useGlobalShortcuts } from '../palette/app-commands';
import { HeaderPaletteButton, PaletteHost } from '../palette/PaletteHost';
import { SettingsScreen } from '../settings/SettingsScreen';
import { StretchThresholdsPanel } from '../settings/StretchThresholdsPanel';
import type { FrameServices } from '../shell/frame-services';
import type { RoutedScreenProps } from '../shell/navigation/screens';
import { Sidebar } from '../sidebar/Sidebar';
import { SidebarSearch } from '../sidebar/SidebarSearch';
import type { UpdateCycle } from '../update/update-cycle-parts';
import { UrgentUpdateBanner } from '../update/UpdateScreens';
import { DailyView } from '../workspace/daily/DailyView';
import { WelcomeBackFlow } from '../workspace/daily/WelcomeBackFlow';
import { WhatsActiveList } from '../workspace/daily/WhatsActiveList';
import { UnsavedChangesDialog } from '../workspace/dialogs/UnsavedChangesDialog';
import { DailyPlanningSheet } from '../workspace/planning/DailyPlanningSheet';
import { useDailyPlacementPoll } from '../workspace/planning/placement-poll';
import { ProjectDetailScreen } from '../workspace/project-detail/ProjectDetailPage';
import { TaskDetailScreen } from '../workspace/task-detail/TaskDetailPage';
import { AppShell, type ApplicationParts } from './AppShell';
import '../filters/filters.css';
import '../workspace/daily/daily.css';
import '../workspace/detail/detail.css';
import '../workspace/planning/planning.css';

type Row = Record<string, unknown>;

// The domain's records are closed interfaces; the report builder reads them field by field.
const rows = <T extends object>(read: Promise<T[]>) => read as Promise<unknown> as Promise<Row[]>;
const row = <T extends object>(read: Promise<T | null>) => read as Promise<unknown> as Promise<Row | null>;

export const reportReaders: ReportReaders = {
  getTask: (id) => row(getTask(id)),
  getProject: (id) => row(getProject(id)),
  getBlockersForTask: (id) => rows(getBlockersForTask(id)),
  getDirectTagsForTask: (id) => rows(getDirectTagsForTask(id)),
  getDirectChildTasks: (id) => rows(getDirectChildTasks(id)),
  getTasksForProject: (id) => rows(getTasksForProject(id)),
  getTagsForProject: (id) => rows(getTagsForProject(id)),
  async searchTasksAndProjects(query) {
    const found = await searchTasksAndProjects(query);
    const pick = (type: 'task' | 'project') => found.filter((hit) => hit.type === type).map(({ id, title }) => ({ id, title }));
    return { tasks: pick('task'), projects: pick('project') };
  },
};

export interface ApplicationOptions {
  updateCycle: UpdateCycle | null;
  readers?: ReportReaders;
}

export function createApplicationParts({ updateCycle, readers = reportReaders }: ApplicationOptions): ApplicationParts {
  const dataParts = { BackupsSection, DeleteAllDataDialog };
  const Settings: ComponentType<RoutedScreenProps> = (props) => (
    <SettingsScreen {...props} dataParts={dataParts} updateCycle={updateCycle} />
  );
  const ComposerHost = () => <BugComposerHost readers={readers} />;
  const CapacityControls = () => <StretchThresholdsPanel inline />;
  const PlanningSheet = () => <DailyPlanningSheet CapacityControls={CapacityControls} />;
  return {
    slots: {
      sidebar: Sidebar,
      sidebarSearch: SidebarSearch,
      paletteButton: HeaderPaletteButton,
      commandPalette: PaletteHost,
      planningSheet: PlanningSheet,
      bugReportButton: BugReportButton,
      crashBanner: CrashBanner,
      bugComposerHost: ComposerHost,
    },
    screens: {
      daily: DailyView,
      welcomeBackFlow: WelcomeBackFlow,
      whatsActiveList: WhatsActiveList,
      task: TaskDetailScreen,
      project: ProjectDetailScreen,
      tagFilter: TagFilterView,
      tagManagement: TagManagementView,
      filterManagement: FilterManagementView,
      allProjects: AllProjectsPage,
      allRoutines: AllRoutinesPage,
      settings: Settings,
    },
    UrgentUpdateBanner,
    UnsavedChangesDialog,
    useGlobalShortcuts,
    useDailyPlacementPoll,
  };
}

/** The application's frame, ready to show, over the start-up's frame services. */
export type Application = ComponentType<{ frame: FrameServices }>;

export function createApplication(options: ApplicationOptions): Application {
  const parts = createApplicationParts(options);
  const Application = ({ frame }: { frame: FrameServices }) => <AppShell parts={parts} frame={frame} />;
  return Application;
}
