import { useCallback, useState } from 'react';
import { knownGridView, gridViewSlot } from '../grid/grid-view-memory';
import type { ViewMode } from '../grid/use-grid-view-state';

/**
 * Whether the grid may be showing its tree body, so that a long project's tree is built only then.
 * The grid keeps its own mode; this follows the stored mode, which the page reads with its rows
 * (`loaded`), and the user's switches. When it could not be read, the tree counts as shown.
 */
export function useTreeBodyShown(
  projectId: string,
  locked: boolean,
  loaded: boolean,
): { treeShown: boolean; bodySettled: boolean; viewModeChanged: (mode: ViewMode) => void } {
  const [switched, setSwitched] = useState<{ projectId: string; mode: ViewMode } | null>(null);
  const viewModeChanged = useCallback((mode: ViewMode) => setSwitched({ projectId, mode }), [projectId]);
  const settled = locked || loaded;
  const stored = loaded ? knownGridView(gridViewSlot('project', projectId)) : undefined;
  const mode = switched?.projectId === projectId ? switched.mode : stored ? (stored.viewMode ?? 'flat') : null;
  return { treeShown: locked || (settled && mode !== 'flat'), bodySettled: settled, viewModeChanged };
}
