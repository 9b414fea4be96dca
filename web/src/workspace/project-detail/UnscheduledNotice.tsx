import { useEffect, useReducer, useRef } from 'react';
import { findUnscheduledItems } from '../../domain/routines';
import type { Task } from '../../domain/task-record';
import { CloseIcon } from '../../shell/kit/icons';
import { InlineAlert } from '../../shell/kit/InlineAlert';
import { announce } from '../../shell/notices/announce';
import { describeUnscheduledItems, isUnscheduledNoticeDue, UNSCHEDULED_NOTICE_DISMISSALS } from './project-status';

type RoutineRow = Pick<Task, 'id' | 'recurrence_rule' | 'deleted_at'>;

const FOCUSABLE = 'button:not([disabled]), [href], input:not([disabled]), select, textarea, [tabindex]:not([tabindex="-1"])';

/** Tells, once per change, whether a routine's items all have a schedule. */
export function useScheduleAnnouncements(routineId: string | null, rows: readonly RoutineRow[]): void {
  const seen = useRef(new Map<string, boolean>());
  useEffect(() => {
    if (routineId === null) return;
    const unscheduled = findUnscheduledItems(rows).length;
    const hasUnscheduled = rows.length > 0 && unscheduled > 0;
    const before = seen.current.get(routineId);
    if (before === hasUnscheduled) return;
    seen.current.set(routineId, hasUnscheduled);
    if (hasUnscheduled) {
      if (UNSCHEDULED_NOTICE_DISMISSALS.has(routineId)) return;
      const { count, consequence } = describeUnscheduledItems(unscheduled, rows.length);
      announce(`${count} ${consequence}`, 'polite');
    } else if (rows.length > 0) {
      announce('Every item has a schedule. Items can now appear in Daily.', 'polite');
    }
  }, [routineId, rows]);
}

export function UnscheduledNotice({ routineId, rows }: { routineId: string; rows: readonly RoutineRow[] }) {
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  const rootRef = useRef<HTMLDivElement>(null);
  const unscheduled = findUnscheduledItems(rows).length;
  if (!isUnscheduledNoticeDue(routineId, unscheduled, rows.length)) return null;
  const { count, consequence } = describeUnscheduledItems(unscheduled, rows.length);

  const dismiss = () => {
    const page = rootRef.current?.closest('section');
    const all = Array.from(page?.querySelectorAll<HTMLElement>(FOCUSABLE) ?? []);
    const after = all.find((element) => !rootRef.current?.contains(element) && rootRef.current!.compareDocumentPosition(element) & Node.DOCUMENT_POSITION_FOLLOWING);
    UNSCHEDULED_NOTICE_DISMISSALS.set(routineId, unscheduled);
    redraw();
    after?.focus();
  };

  return (
    <div ref={rootRef} className="unscheduled-notice">
      <InlineAlert type="info">
        <p>{count}</p>
        <p>{consequence}</p>
      </InlineAlert>
      <button type="button" className="detail-icon-button" aria-label="Dismiss" onClick={dismiss}>
        <CloseIcon />
      </button>
    </div>
  );
}
