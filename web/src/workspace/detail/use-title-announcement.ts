import { useEffect, useRef } from 'react';
import { useNavigationStore } from '../../shell/navigation/navigation-store';
import { announce } from '../../shell/notices/announce';

/** As the primary page, speaks the shown item's name once for each change of view or entity. */
export function useTitleAnnouncement(title: string | null, isPrimaryNavigation: boolean): void {
  const currentView = useNavigationStore((s) => s.currentView);
  const selectedEntityId = useNavigationStore((s) => s.selectedEntityId);
  const spokenFor = useRef<string | null>(null);
  useEffect(() => {
    if (!isPrimaryNavigation || title === null) return;
    const key = `${currentView}\u0000${selectedEntityId ?? ''}`;
    if (spokenFor.current === key) return;
    spokenFor.current = key;
    announce(title, 'polite');
  }, [title, isPrimaryNavigation, currentView, selectedEntityId]);
}
