import { useEffect, useRef } from 'react';
import { openComposer } from '../diagnostics/bug-reporter-store';
import { undoStore } from '../domain/undo-store';
import { currentLayoutMode } from '../shell/layout/layout-mode';
import { togglePanel } from '../shell/layout/panel-controls';
import { usePanelStore } from '../shell/layout/panel-store';
import { useShortcutHelpStore } from '../shell/layout/shortcut-help-store';
import { useSidebarControl } from '../shell/layout/sidebar-provider';
import { navigateBack, navigateForward, navigateTo } from '../shell/navigation/navigation-store';
import { announce } from '../shell/notices/announce';
import { clearCommands, registerCommand, runCommand, type PaletteCommand } from './command-registry';
import { createLayoutKeyHandler, undoRedoCommandFor } from './global-keys';
import { openCommandPalette } from './palette-store';
import { focusNextRegion } from './regions';

function appCommands(toggleSidebar: () => void): PaletteCommand[] {
  return [
    { id: 'nav-daily', label: 'Open Daily View', shortcut: ['G', 'D'], group: 'navigation', keywords: ['home', 'today'], action: () => navigateTo('daily') },
    { id: 'nav-inbox', label: 'Open Inbox', shortcut: ['G', 'I'], group: 'navigation', keywords: ['inbox'], action: () => navigateTo('inbox') },
    { id: 'nav-settings', label: 'Open Settings', shortcut: ['G', 'S'], group: 'navigation', keywords: ['preferences', 'config'], action: () => navigateTo('settings') },
    { id: 'action-palette', label: 'Command Palette', shortcut: ['Ctrl', 'K'], group: 'actions', action: openCommandPalette },
    { id: 'action-sidebar', label: 'Toggle Sidebar', shortcut: ['Ctrl', 'B'], group: 'actions', action: toggleSidebar },
    { id: 'action-undo', label: 'Undo', shortcut: ['Ctrl', 'Z'], group: 'actions', action: () => void undoStore.undo() },
    { id: 'action-redo', label: 'Redo', shortcut: ['Ctrl', 'Y'], group: 'actions', action: () => void undoStore.redo() },
    { id: 'action-search', label: 'Search', shortcut: ['/'], group: 'actions', keywords: ['find'], action: openCommandPalette },
    { id: 'action-help', label: 'Help / Shortcuts', shortcut: ['?'], group: 'actions', keywords: ['keyboard', 'shortcuts'], action: () => useShortcutHelpStore.getState().setOpen(true) },
    { id: 'nav-tags', label: 'Open Tags', shortcut: ['G', 'T'], group: 'navigation', keywords: ['tags', 'filter'], action: () => navigateTo('tag-management') },
    { id: 'action-report-bug', label: 'Report a bug', shortcut: ['Ctrl', 'Shift', 'B'], group: 'actions', keywords: ['bug', 'report', 'feedback', 'issue'], when: () => true, action: () => openComposer() },
  ];
}

function focusNewTask(): boolean {
  const target = document.querySelector<HTMLElement>('[aria-label="New task"]');
  if (!target) return false;
  target.focus();
  return true;
}

function toggleDetailPanel(): void {
  if (!togglePanel()) return;
  // The layout speaks the opening itself as the panel appears.
  if (!usePanelStore.getState().isOpen) announce('Detail panel closed', 'polite');
}

/** Registers the commands while the layout is up, and installs the layout's keys. */
export function useAppCommands(): void {
  const sidebar = useSidebarControl();
  const toggleSidebar = useRef(sidebar.toggleSidebar);
  toggleSidebar.current = sidebar.toggleSidebar;

  useEffect(() => {
    for (const command of appCommands(() => toggleSidebar.current())) registerCommand(command);
    const keys = createLayoutKeyHandler({
      focusNewTask,
      togglePanel: toggleDetailPanel,
      isCompact: () => currentLayoutMode() === 'compact',
      navigateBack,
      navigateForward,
      focusNextRegion,
    });
    const onKeyDown = (event: KeyboardEvent) => {
      // A key an editor or widget has handled is theirs alone.
      if (event.defaultPrevented || event.isComposing) return;
      if (keys.handle(event, Date.now())) event.preventDefault();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => {
      window.removeEventListener('keydown', onKeyDown);
      clearCommands();
    };
  }, []);
}

/** The undo and redo keys of the whole program. */
export function useGlobalShortcuts(): void {
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.defaultPrevented || event.isComposing) return;
      const id = undoRedoCommandFor(event);
      if (id && runCommand(id)) event.preventDefault();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, []);
}
