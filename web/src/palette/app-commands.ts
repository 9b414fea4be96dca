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
import { SHORTCUTS, type ShortcutId } from '../shell/shortcuts';
import { clearCommands, registerCommand, runCommand, type PaletteCommand } from './command-registry';
import { createLayoutKeyHandler, undoRedoCommandFor } from './global-keys';
import { openCommandPalette } from './palette-store';
import { focusNextRegion } from './regions';

function command(id: ShortcutId, rest: Omit<PaletteCommand, 'id' | 'shortcut'>): PaletteCommand {
  return { id, shortcut: SHORTCUTS[id].keys, ...rest };
}

function appCommands(toggleSidebar: () => void): PaletteCommand[] {
  return [
    command('nav-daily', { label: 'Open Daily View', group: 'navigation', keywords: ['home', 'today'], action: () => navigateTo('daily') }),
    command('nav-inbox', { label: 'Open Inbox', group: 'navigation', keywords: ['inbox'], action: () => navigateTo('inbox') }),
    command('nav-settings', { label: 'Open Settings', group: 'navigation', keywords: ['preferences', 'config'], action: () => navigateTo('settings') }),
    command('action-palette', { label: 'Command Palette', group: 'actions', action: openCommandPalette }),
    command('action-sidebar', { label: 'Toggle Sidebar', group: 'actions', action: toggleSidebar }),
    command('action-undo', { label: 'Undo', group: 'actions', action: () => void undoStore.undo() }),
    command('action-redo', { label: 'Redo', group: 'actions', action: () => void undoStore.redo() }),
    command('action-search', { label: 'Search', group: 'actions', keywords: ['find'], action: openCommandPalette }),
    command('action-help', { label: 'Help / Shortcuts', group: 'actions', keywords: ['keyboard', 'shortcuts'], action: () => useShortcutHelpStore.getState().setOpen(true) }),
    command('nav-tags', { label: 'Open Tags', group: 'navigation', keywords: ['tags', 'filter'], action: () => navigateTo('tag-management') }),
    command('action-report-bug', { label: 'Report a bug', group: 'actions', keywords: ['bug', 'report', 'feedback', 'issue'], when: () => true, action: () => openComposer() }),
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
