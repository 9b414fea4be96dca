import { useCallback, useEffect, useState } from 'react';
import { bulkResolveRoutine, scheduleRoutineWrap, type RoutineOutcome } from '../../domain/routines';
import { getTasksForProject } from '../../domain/task-reads';
import { undoStore } from '../../domain/undo-store';
import type { UndoEntry } from '../../data';
import { ChevronDownIcon } from '../../shell/kit/icons';
import { DropdownItem } from '../../shell/kit/PopoverCard';
import { announce } from '../../shell/notices/announce';
import { triggerRefresh, useRefreshStore } from '../../shell/notices/refresh-store';
import { fireRoutineRefreshNotice } from '../../shell/notices/route-notice-store';
import { DetailMenu } from '../detail/DetailMenu';

const CHOICES: readonly { label: string; outcome: RoutineOutcome; word: string }[] = [
  { label: 'Done', outcome: 'completed', word: 'done' },
  { label: 'Skipped', outcome: 'skipped', word: 'skipped' },
  { label: 'Forgot', outcome: 'forgot', word: 'forgot' },
];

const pushUndo = (entry: UndoEntry) => undoStore.push(entry);

export function MarkRemainingMenu({ routineProjectId, onResolved }: { routineProjectId: string; onResolved: () => void }) {
  const [pending, setPending] = useState(0);
  const [working, setWorking] = useState(false);
  const refreshKey = useRefreshStore((s) => s.key);

  const count = useCallback(async () => {
    const rows = await getTasksForProject(routineProjectId);
    setPending(rows.filter((row) => row.routine_task_state === 'pending').length);
  }, [routineProjectId]);

  useEffect(() => {
    // Without a count the menu shows none; marking still reads the tasks it acts on.
    count().catch(() => {});
  }, [count, refreshKey]);

  const resolve = async (outcome: RoutineOutcome, word: string) => {
    setWorking(true);
    try {
      const result = await bulkResolveRoutine(routineProjectId, outcome);
      if (result.undoEntry) pushUndo(result.undoEntry);
      triggerRefresh();
      // The undo toast tells the marking, with its Undo; a second telling would be heard twice.
      if (!result.undoEntry) announce(`Marked 0 tasks as ${word}`);
      onResolved();
      if (result.wrapNeeded) {
        fireRoutineRefreshNotice();
        void scheduleRoutineWrap(routineProjectId, {
          pushUndo,
          triggerRefresh: () => {
            triggerRefresh();
            onResolved();
          },
        });
      }
    } finally {
      setWorking(false);
      // Without a count the menu shows none; marking still reads the tasks it acts on.
      count().catch(() => {});
    }
  };

  return (
    <DetailMenu
      label={pending === 0 ? 'Mark remaining tasks (none pending)' : 'Mark remaining tasks'}
      menuLabel="Mark remaining as"
      disabled={pending === 0 || working}
      triggerClassName="kit-button"
      triggerVariant="outline"
      trigger={
        <>
          Mark remaining as
          <ChevronDownIcon aria-hidden="true" />
        </>
      }
    >
      {(close) =>
        CHOICES.map((choice) => (
          <DropdownItem
            key={choice.outcome}
            onClick={() => {
              close();
              void resolve(choice.outcome, choice.word);
            }}
          >
            {choice.label}
          </DropdownItem>
        ))
      }
    </DetailMenu>
  );
}
