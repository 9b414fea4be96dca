/**
 * The composition root: every screen, layout piece, service of the frame and start-up neighbour is
 * chosen here, once, and handed down as arguments. Leaving one out is a type error, never a silent
 * stand-in.
 */
import type { ComponentType } from 'react';
import { isDesktopShell } from '../bridge/invoke';
import { restoreErrorMessage, runRestore, runStartFresh } from '../backup/restore-flow';
import { BackupsSection } from '../backup-settings/BackupsSection';
import { DeleteAllDataDialog } from '../backup-settings/DeleteAllDataDialog';
import { BugReportButton } from '../diagnostics/BugButton';
import { BugComposerHost } from '../diagnostics/BugComposerHost';
import { CrashBanner } from '../diagnostics/CrashBanner';
import { recordAction, type ActionTrailLabel } from '../services/action-trail';
import { captureAnalyticsEvent, dropEventsWhenConsentEnds } from '../services/analytics';
import { captureError, type CapturedError } from '../diagnostics/error-capture';
import { preferencesStore, writeShellPreference } from '../services/preferences-store';
import type { ReportReaders } from '../diagnostics/report-data';
import { submitBugReport } from '../diagnostics/report-send';
import { getBlockersForTask } from '../domain/blockers';
import { getInboxProject, getProject } from '../domain/projects';
import { searchTasksAndProjects } from '../domain/search';
import { getDirectTagsForTask, getTagsForProject } from '../domain/tags';
import { getDirectChildTasks, getTask, getTasksForProject } from '../domain/task-reads';
import { setViewPreference } from '../domain/view-preferences';
import { FilterManagementView } from '../filters/management/FilterManagementView';
import { TagManagementView } from '../filters/management/TagManagementView';
import { TagFilterView } from '../filters/tag-filter/TagFilterView';
import { AllProjectsPage, AllRoutinesPage } from '../landing/ProjectLandingPage';
import { useGlobalShortcuts } from '../palette/app-commands';
import { HeaderPaletteButton, PaletteHost } from '../palette/PaletteHost';
import { preloadNoteFields } from '../notes/note-fields-code';
import { damagedExportMessage } from '../recovery/recovery-policy';
import { RecoveryScreen } from '../recovery/RecoveryScreen';
import { SettingsScreen } from '../settings/SettingsScreen';
import { StretchThresholdsPanel } from '../settings/StretchThresholdsPanel';
import { whenFirstScreenDrawn } from '../shell/first-screen';
import { connectPreferences } from '../shell/preferences';
import type { FrameServices } from '../shell/frame-services';
import type { LayoutSlots } from '../shell/layout/slots';
import type { RoutedScreenProps, Screens } from '../shell/navigation/screens';
import { Sidebar } from '../sidebar/Sidebar';
import { SidebarSearch } from '../sidebar/SidebarSearch';
import { compareMarkerVersion, parseMarker } from '../update/markers';
import { confirmUpdateSuccess, runUpdateCheck } from '../update/update-cycle';
import type { UpdateCycle } from '../update/update-cycle-parts';
import {
  consumePendingDiagnosticReport,
  createUpdateFailureAdapter,
  handleUpdateResult,
  pendingDiagnosticReportStore,
} from '../update/update-failures';
import { GettingReadyScreen, UpdateRequiredScreen, UrgentUpdateBanner } from '../update/UpdateScreens';
import { checkVersionFloor, lastFloorWebsiteUrl, repairBelowFloor } from '../update/version-floor';
import { DailyView } from '../workspace/daily/DailyView';
import { WelcomeBackFlow } from '../workspace/daily/WelcomeBackFlow';
import { WhatsActiveList } from '../workspace/daily/WhatsActiveList';
import { UnsavedChangesDialog } from '../workspace/dialogs/UnsavedChangesDialog';
import { DailyPlanningSheet } from '../workspace/planning/DailyPlanningSheet';
import { openPlanningSheet } from '../workspace/planning/open-planning';
import { useDailyPlacementPoll } from '../workspace/planning/placement-poll';
import { ProjectDetailScreen } from '../workspace/project-detail/ProjectDetailPage';
import { TaskDetailScreen } from '../workspace/task-detail/TaskDetailPage';
import { tellUndoNotices } from '../workspace/undo-notices';
import type { BootNeighbours, RestoreOptions, RestoreOutcome } from './neighbours';
import '../filters/filters.css';
import '../workspace/daily/daily.css';
import '../workspace/detail/detail.css';
import '../workspace/planning/planning.css';

export interface App {
  neighbours: BootNeighbours;
  slots: LayoutSlots;
  screens: Screens;
  frame: FrameServices;
}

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

// The frame names its actions and errors in its own words; the diagnostics check them against their lists.
const frame: FrameServices = {
  recordAction: (label) => recordAction(label as ActionTrailLabel),
  captureAnalyticsEvent: (name, properties) => void captureAnalyticsEvent(name, properties),
  captureError: (report) => captureError(report as CapturedError),
  openPlanningSheet,
  getInboxProject,
  setViewPreference,
};

/** The start-up offers no cancelling, so a cancelled outcome cannot come back from it. */
async function restoreWithoutCancel(sourcePath: string, options: RestoreOptions): Promise<RestoreOutcome> {
  const outcome = await runRestore(sourcePath, options);
  if ('cancelled' in outcome) throw new Error('a restore without a cancel check was cancelled');
  return outcome;
}

const updateCycle: UpdateCycle = { runUpdateCheck, createUpdateFailureAdapter, handleUpdateResult };

/** The update feed, the floor and the report file need the desktop program's updater and files. */
function updateNeighbours(desktop: boolean) {
  if (!desktop) {
    // An unreadable feed passes the floor; the report file, if any, is left in place.
    return {
      checkVersionFloor: () => Promise.resolve('pass' as const),
      repairVersionFloor: () => Promise.resolve('failure' as const),
      getDownloadPageUrl: () => undefined,
      updateCycle: null,
      sendPendingDiagnosticReport: null,
    };
  }
  return {
    checkVersionFloor: () => checkVersionFloor(),
    repairVersionFloor: ({ runUpdateCheck: runUpdateCycle, relaunch }: Parameters<BootNeighbours['repairVersionFloor']>[0]) =>
      repairBelowFloor({ runUpdateCycle, relaunch }),
    getDownloadPageUrl: lastFloorWebsiteUrl,
    updateCycle,
    sendPendingDiagnosticReport: () =>
      consumePendingDiagnosticReport({ diagnosticReportAdapter: pendingDiagnosticReportStore(), submitBugReport }),
  };
}

export function createApp({ desktop = isDesktopShell(), readers = reportReaders }: { desktop?: boolean; readers?: ReportReaders } = {}): App {
  const neighbours: BootNeighbours = {
    ...updateNeighbours(desktop),
    parseMarker,
    compareMarkerVersion,
    confirmUpdateSuccess,
    RecoveryScreen,
    runRestore: restoreWithoutCancel,
    runStartFresh,
    restoreErrorMessage,
    damagedExportMessage,
    UpdateProgressScreen: GettingReadyScreen,
    UpdateRequiredScreen,
    UrgentUpdateBanner,
    UnsavedChangesDialog,
    useGlobalShortcuts,
    useDailyPlacementPoll,
  };
  const dataParts = { BackupsSection, DeleteAllDataDialog };
  // For the life of the page: the undo store is shared by every screen, and so is the settings row.
  tellUndoNotices();
  connectPreferences(preferencesStore, writeShellPreference);
  dropEventsWhenConsentEnds();
  // The first project or task a user opens would otherwise wait for the editor's code.
  whenFirstScreenDrawn(preloadNoteFields);
  const cycle = neighbours.updateCycle;
  const Settings: ComponentType<RoutedScreenProps> = (props) => <SettingsScreen {...props} dataParts={dataParts} updateCycle={cycle} />;
  const ComposerHost = () => <BugComposerHost readers={readers} />;
  const CapacityControls = () => <StretchThresholdsPanel inline />;
  const PlanningSheet = () => <DailyPlanningSheet CapacityControls={CapacityControls} />;
  return {
    neighbours,
    frame,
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
  };
}
