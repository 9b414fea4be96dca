import { useEffect, type RefObject } from 'react';
import { isNoControlFocused } from '../../shell/focus-home';
import { closePanel } from '../../shell/layout/panel-controls';
import { usePanelStore } from '../../shell/layout/panel-store';
import { navigateBack } from '../../shell/navigation/navigation-store';
import { isTypingTarget } from '../daily/typing-target';

/**
 * Escape with nothing focused leaves the page: back in history for the primary page. In the
 * panel it closes the panel, also from a control of the panel's own page that is not a field,
 * since focus rarely falls back to the page body there.
 */
export function useEscapeLeaves(isPrimaryNavigation: boolean, pageRef: RefObject<HTMLElement | null>): void {
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || event.defaultPrevented) return;
      const active = document.activeElement;
      const onBody = isNoControlFocused(active);
      if (!isPrimaryNavigation) {
        const inPage = active !== null && pageRef.current?.contains(active) === true && !isTypingTarget(active);
        if (onBody || inPage) closePanel();
        return;
      }
      if (!onBody) return;
      // The panel's own task page takes the key; the primary history stays where it is.
      const panel = usePanelStore.getState();
      if (panel.isOpen && panel.secondaryView === 'task') return;
      navigateBack();
    };
    document.addEventListener('keydown', onKeyDown);
    return () => document.removeEventListener('keydown', onKeyDown);
  }, [isPrimaryNavigation, pageRef]);
}
