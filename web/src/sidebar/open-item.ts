import type { MouseEvent } from 'react';
import { currentLayoutMode } from '../shell/layout/layout-mode';
import { navigateTo } from '../shell/navigation/navigation-store';
import type { ViewId } from '../shell/navigation/views';

/** Opens a sidebar item; Ctrl+click (or Cmd+click) in the full layout opens it in the detail panel. */
export function openSidebarItem(view: ViewId, entityId: string | null, event?: MouseEvent): void {
  const beside = event !== undefined && (event.ctrlKey || event.metaKey) && currentLayoutMode() === 'full';
  navigateTo(view, entityId, beside ? { target: 'secondary' } : {});
}
