import { useCallback, useEffect, useRef, useState, type KeyboardEvent, type MouseEvent, type RefObject } from 'react';
import { truncateUndoLabel } from '../../domain/undo-store';
import { announce } from '../../shell/notices/announce';
import { navigateTo, useNavigationStore } from '../../shell/navigation/navigation-store';
import { isKeyboardFocusShown } from '../popover/keyboard-focus';
import { isTextField } from './tree-keyboard-moves';

const GHOST_CHECK_MS = 100;
const GHOST_RETURN_LIMIT_MS = 1500;

/** Reopens the current view and entity outside the archive. */
function leaveArchiveMode(): void {
  const { currentView, selectedEntityId, entityType } = useNavigationStore.getState();
  navigateTo(currentView, selectedEntityId, { entityType, archiveMode: false });
}

interface GhostRow {
  id: string;
  title: string;
  isGhost?: boolean;
}

interface GhostConfirmOptions<N extends GhostRow> {
  nodes: readonly N[];
  /** The visible rows as they are now. */
  rowsRef: RefObject<readonly { node: { id: string } }[]>;
  treeRef: RefObject<HTMLElement | null>;
  /** Focuses a row's first control. */
  focusRowFromStart: (index: number) => void;
}

/** The confirmation a ghost row asks before leaving the archive, and the focus return after it. */
export function useGhostConfirm<N extends GhostRow>({ nodes, rowsRef, treeRef, focusRowFromStart }: GhostConfirmOptions<N>) {
  const ghostAnchor = useRef<HTMLDivElement | null>(null);
  const [ghost, setGhost] = useState<N | null>(null);
  const ghostReturn = useRef<{ taskId: string; timer: ReturnType<typeof setTimeout> } | null>(null);

  // After a ghost's confirmation the live tree comes in; focus goes back to that task's row.
  const finishGhostReturn = useCallback(() => {
    const pending = ghostReturn.current;
    if (!pending) return;
    clearTimeout(pending.timer);
    ghostReturn.current = null;
    const index = rowsRef.current.findIndex((row) => row.node.id === pending.taskId);
    if (index < 0) {
      treeRef.current?.focus();
      return;
    }
    focusRowFromStart(index);
  }, [rowsRef, treeRef, focusRowFromStart]);
  useEffect(() => {
    if (!ghostReturn.current) return;
    const timer = setTimeout(finishGhostReturn, GHOST_CHECK_MS);
    return () => clearTimeout(timer);
  }, [nodes, finishGhostReturn]);
  useEffect(() => () => clearTimeout(ghostReturn.current?.timer), []);

  const confirmGhost = () => {
    const node = ghost;
    setGhost(null);
    if (!node) return;
    announce(`Archiving ${truncateUndoLabel(node.title)}`);
    leaveArchiveMode();
    if (!isKeyboardFocusShown()) return;
    ghostReturn.current = { taskId: node.id, timer: setTimeout(finishGhostReturn, GHOST_RETURN_LIMIT_MS) };
  };

  // Ghost rows only hold archived subtasks: any click or Enter/Space asks before it leaves the archive.
  const ghostHandlers = (node: N) =>
    node.isGhost
      ? {
          onClickCapture: (event: MouseEvent<HTMLDivElement>) => {
            event.preventDefault();
            event.stopPropagation();
            ghostAnchor.current = event.currentTarget;
            setGhost(node);
          },
          onKeyDownCapture: (event: KeyboardEvent<HTMLDivElement>) => {
            if ((event.key !== 'Enter' && event.key !== ' ') || isTextField(event.target as Element)) return;
            event.preventDefault();
            event.stopPropagation();
            ghostAnchor.current = event.currentTarget;
            setGhost(node);
          },
        }
      : {};

  return { ghost, ghostAnchor, ghostHandlers, confirmGhost, cancelGhost: () => setGhost(null) };
}
