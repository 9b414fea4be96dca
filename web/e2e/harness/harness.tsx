/**
 * Test hooks for the end-to-end build only (vite build --mode e2e). They drive the same
 * stores the screens use, so the tests exercise the shipped components.
 */
import { useState } from 'react';
import { createRoot } from 'react-dom/client';
import {
  AlertDialog,
  AlertDialogAction,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
} from '../../src/shell/kit/AlertDialog';
import { useShortcutHelpStore } from '../../src/shell/layout/shortcut-help-store';
import { Switch } from '../../src/shell/kit/Switch';
import { ViewHeader } from '../../src/shell/layout/ViewHeader';
import { navigateTo, useNavigationStore, type NavigateOptions } from '../../src/shell/navigation/navigation-store';
import type { ViewId } from '../../src/shell/navigation/views';
import { useToastStore, type ToastPriority } from '../../src/shell/notices/toast-store';
import { useTimeGapStore, type TimeGapTier } from '../../src/shell/navigation/time-gap-store';
import { updatePreference, type ShellPreferenceKey } from '../../src/shell/preferences';
import './desktop-harness';
import './detail-harness';
import { getTasksForDailyView } from '../../src/domain/task-reads';
import { getDatabase, query } from '../../src/data';
import type { Database, Row } from '../../src/data/types';
import { notesTestHooks, type NotesTestHooks } from './notes-harness';
import { mountGridDemo } from './grid-harness';
import { mountPickersDemo } from './pickers-harness';
import { taskGridHooks } from './task-grid-harness';
import { benchGrid, type GridBenchRun } from './grid-bench-harness';
import { mountQuickAddGrids } from './quick-add-harness';

function KitDialogDemo() {
  const [open, setOpen] = useState(false);
  return (
    <div data-testid="kit-demo" style={{ position: 'fixed', bottom: 8, left: 8, display: 'flex', gap: 8 }}>
      <button type="button" onClick={() => setOpen(true)}>
        Open kit dialog
      </button>
      <button type="button" onClick={() => useShortcutHelpStore.getState().setOpen(true)}>
        Open help
      </button>
      <AlertDialog open={open} onOpenChange={setOpen}>
        <AlertDialogContent>
          <AlertDialogHeader>
            <AlertDialogTitle>Delete the sample?</AlertDialogTitle>
            <AlertDialogDescription>This only exists in the test build.</AlertDialogDescription>
          </AlertDialogHeader>
          <AlertDialogFooter>
            <AlertDialogCancel>Cancel</AlertDialogCancel>
            <AlertDialogAction>Delete</AlertDialogAction>
          </AlertDialogFooter>
        </AlertDialogContent>
      </AlertDialog>
    </div>
  );
}

function HeaderDemo({ width }: { width: number }) {
  return (
    <div data-testid="header-demo" style={{ width, position: 'fixed', top: 200, left: 40, background: 'var(--card)' }}>
      <ViewHeader
        title="Quarterly planning"
        domainColor="#3b82f6"
        actions={
          <>
            <button type="button">Archive</button>
            <button type="button">Share with the team</button>
          </>
        }
      />
    </div>
  );
}

function SwitchDemo() {
  return (
    <div data-testid="switch-demo" style={{ position: 'fixed', top: 400, left: 40, padding: 16, background: 'var(--card)' }}>
      <Switch checked={false} onChange={() => {}} label="Show energy" />
    </div>
  );
}

let headerRoot: ReturnType<typeof createRoot> | null = null;

// Reads answered or refused so far, by operation: the sign that a read the page started has run its course.
const settledReads = new Map<string, number>();
let watchedDatabase: Database | null = null;

function watchReads(): void {
  const db = getDatabase();
  if (watchedDatabase === db) return;
  watchedDatabase = db;
  const select = db.select.bind(db);
  db.select = <T extends Row>(...[operation, params, identifiers]: Parameters<Database['select']>) =>
    select<T>(operation, params, identifiers).finally(() => settledReads.set(operation, (settledReads.get(operation) ?? 0) + 1));
}

export interface KestrowTestHooks {
  showToast(priority: ToastPriority, message: string, withAction?: boolean): void;
  setPreference(key: ShellPreferenceKey, value: string | number): Promise<void>;
  navigate(view: ViewId, entityId?: string | null, options?: NavigateOptions): void;
  currentView(): string;
  mountKitDemo(): void;
  /** Draws a view header with trailing actions in a box of the given width. */
  showHeaderDemo(width: number): void;
  /** Draws an unchecked switch on a card. */
  showSwitchDemo(): void;
  /** What the database holds for the daily list and the projects, for screens not built yet. */
  dailyTitles(): Promise<string[]>;
  projectNames(): Promise<string[]>;
  /** The notes section on a stand-in detail page. */
  notes: NotesTestHooks;
  /** Draws two task grids' toolbars and header rows over the global column layout. */
  mountGridDemo(): void;
  /** Draws the pickers of the first daily tasks; returns their titles. */
  mountPickersDemo(): Promise<string[]>;
  /** Task grids over two new projects: "Errands" (flat, three tasks) and "Garden" (tree, a parent with two subtasks). */
  mountTaskGrids(): Promise<void>;
  /** A task grid over a new project of `count` tasks, flat ("Long list") or as a tree ("Long tree"). */
  mountLongGrid(count: number, body: 'flat' | 'tree'): Promise<void>;
  reloadTaskGrids(): void;
  /** A task grid over a new routine "Evening" of three items. */
  mountRoutineGrid(): Promise<void>;
  /** A project "Shed" with an active task holding an archived subtask; returns the project id. */
  seedArchivedSubtask(): Promise<string>;
  /** Adds a text blocker to the task grid row of that title. */
  blockTask(title: string, reason: string): Promise<void>;
  /** Counts from now on the reads that settle, answered or refused, by operation name. */
  watchReads(): void;
  settledReads(operation: string): number;
  /** The undo the global shortcut runs. */
  undoLast(): Promise<void>;
  /** Seeds a project of that many tasks and times a plain table and the task grid over them, run after run (the grid benchmark). */
  benchGrid(count: number, withEdits: boolean, runs: number): Promise<GridBenchRun>;
  /** The task grids, with quick add above them adding to "Garden". */
  mountQuickAddGrids(): Promise<void>;
  /** Pretends the start found the user away for that long, as the boot's measurement would. */
  setTimeGap(tier: TimeGapTier): void;
}

declare global {
  interface Window {
    __kestrowTest?: KestrowTestHooks;
  }
}

window.__kestrowTest = {
  showToast(priority, message, withAction = false) {
    useToastStore.getState().show({
      priority,
      message,
      ...(withAction ? { action: { label: 'Undo', onClick: () => {} } } : {}),
    });
  },
  setPreference: (key, value) => updatePreference(key, value),
  navigate: (view, entityId = null, options = {}) => navigateTo(view, entityId, options),
  currentView: () => useNavigationStore.getState().currentView,
  dailyTitles: async () => (await getTasksForDailyView()).map((task) => task.title),
  projectNames: async () => (await query<{ name: string }>('test_bridge.select_projects_all')).map((row) => row.name),
  mountKitDemo() {
    if (document.querySelector('[data-testid="kit-demo-root"]')) return;
    const host = document.createElement('div');
    host.dataset['testid'] = 'kit-demo-root';
    document.body.appendChild(host);
    createRoot(host).render(<KitDialogDemo />);
  },
  showHeaderDemo(width) {
    if (!headerRoot) {
      const host = document.createElement('div');
      document.body.appendChild(host);
      headerRoot = createRoot(host);
    }
    headerRoot.render(<HeaderDemo width={width} />);
  },
  mountGridDemo,
  mountPickersDemo,
  ...taskGridHooks,
  benchGrid,
  mountQuickAddGrids,
  showSwitchDemo() {
    const host = document.createElement('div');
    document.body.appendChild(host);
    createRoot(host).render(<SwitchDemo />);
  },
  notes: notesTestHooks,
  watchReads,
  settledReads: (operation) => settledReads.get(operation) ?? 0,
  setTimeGap: (tier) =>
    useTimeGapStore.getState().setGapResult({ lastOpenedAt: '2026-01-01T00:00:00.000Z', gapMs: 1, tier, isFirstLaunch: false }),
};
