import { useCallback, useEffect, useState } from 'react';
import { getViewPreference } from '../../domain/view-preferences';
import type { ViewMode } from '../grid/use-grid-view-state';

/**
 * Whether the grid may be showing its tree body, so that a long project's tree is built only then.
 * The grid keeps its own mode; this reads the same stored mode and follows the user's switches.
 * Until the stored mode is known the body is not settled, so neither is drawn; when it cannot be
 * read, the tree counts as shown.
 */
export function useTreeBodyShown(
  projectId: string,
  locked: boolean,
): { treeShown: boolean; bodySettled: boolean; viewModeChanged: (mode: ViewMode) => void } {
  const [known, setKnown] = useState<{ projectId: string; mode: ViewMode | null } | null>(null);

  useEffect(() => {
    let live = true;
    // A switch made before the read answers is newer than what the read finds.
    const settle = (mode: ViewMode | null) => live && setKnown((current) => (current?.projectId === projectId ? current : { projectId, mode }));
    getViewPreference('project', projectId, 'view_mode').then(
      (stored) => settle(stored === 'tree' ? 'tree' : 'flat'),
      () => settle(null),
    );
    return () => {
      live = false;
    };
  }, [projectId]);

  const viewModeChanged = useCallback((mode: ViewMode) => setKnown({ projectId, mode }), [projectId]);
  const settled = locked || known?.projectId === projectId;
  const mode = known?.projectId === projectId ? known.mode : null;
  return { treeShown: locked || (settled && mode !== 'flat'), bodySettled: settled, viewModeChanged };
}
