import { useEffect, useRef, useState } from 'react';
import type { Task } from '../../domain/task-record';
import { undoStore } from '../../domain/undo-store';
import { focusWasLost } from '../../shell/focus-home';
import { Button, CellButton, StaticCell } from '../../shell/kit';
import { showErrorToast } from '../../shell/notices/toast-store';
import { AnchoredPopover, PopoverWithTrigger } from '../popover';
import type { ScheduleChange } from './editor-state';
import { RecurrenceEditor } from './RecurrenceEditor';
import { applyRoutineSchedule, saveTaskSchedule, SCHEDULE_APPLY_FAILED_MESSAGE } from './schedule';
import { summarizeRecurrenceRule } from './summarize';

export interface RecurrenceCellProps {
  ruleJson: string | null;
  isRoutine: boolean;
  compact?: boolean;
  /** Without a task the cell only shows the rule. */
  task?: Pick<Task, 'id' | 'title' | 'planned_date' | 'due_date'>;
  /** Replaces the cell's own write of a commit. */
  onCommit?: (change: ScheduleChange) => void;
  onPopoverOpenChange?: (open: boolean) => void;
  onUpdated?: () => void;
  selectedIds?: ReadonlySet<string>;
  visibleTaskIds?: readonly string[];
  onSelectionApplied?: (ids: readonly string[]) => void;
}

const RepeatIcon = () => <span aria-hidden="true">↻</span>;

function otherTasksText(count: number): string {
  return `This will also change ${count} other ${count === 1 ? 'task' : 'tasks'}.`;
}

export function RecurrenceCell({
  ruleJson,
  isRoutine,
  compact = false,
  task,
  onCommit,
  onPopoverOpenChange,
  onUpdated,
  selectedIds,
  visibleTaskIds,
  onSelectionApplied,
}: RecurrenceCellProps) {
  const summary = summarizeRecurrenceRule(ruleJson, isRoutine);
  const cellRef = useRef<HTMLButtonElement>(null);
  const popoverOpen = useRef(false);
  // Ids a schedule went to; they leave the selection once the popover has closed.
  const applied = useRef<string[]>([]);
  // A routine rule for an item outside the selection waits for the question after the popover.
  const pendingRule = useRef<ScheduleChange['rule'] | undefined>(undefined);
  const [asking, setAsking] = useState(false);
  // The popover keeps the name it opened with while its own changes rename the cell.
  const [openedAs, setOpenedAs] = useState<string | null>(null);
  const justThisRef = useRef<HTMLButtonElement>(null);

  // The editor's popover hands focus back to the cell as it closes; the question takes it after that.
  useEffect(() => {
    if (!asking) return;
    const timer = setTimeout(() => justThisRef.current?.focus(), 0);
    return () => clearTimeout(timer);
  }, [asking]);

  if (!task) {
    if (!summary) return null;
    return (
      <StaticCell cell="recurrence" aria-label={summary}>
        {compact ? <RepeatIcon /> : summary}
      </StaticCell>
    );
  }

  const releaseSelection = () => {
    if (applied.current.length === 0) return;
    const ids = applied.current;
    applied.current = [];
    onSelectionApplied?.(ids);
  };

  const applyToRoutine = async (ids: readonly string[], rule: ScheduleChange['rule']) => {
    const targets = await applyRoutineSchedule(ids, rule, visibleTaskIds);
    if (!targets) return;
    onUpdated?.();
    applied.current = [...new Set([...applied.current, ...targets])];
    if (!popoverOpen.current) releaseSelection();
  };

  const saveStandard = async (change: ScheduleChange) => {
    try {
      const { undoEntry } = await saveTaskSchedule(task, change, { isRoutine: false });
      if (undoEntry) undoStore.push(undoEntry);
    } catch {
      showErrorToast(SCHEDULE_APPLY_FAILED_MESSAGE);
    }
    onUpdated?.();
  };

  const commit = (change: ScheduleChange) => {
    if (onCommit) return onCommit(change);
    if (!isRoutine) return void saveStandard(change);
    const selection = selectedIds ?? new Set<string>();
    if (change.rule === null || selection.size === 0) return void applyToRoutine([task.id], change.rule);
    if (selection.has(task.id)) return void applyToRoutine([task.id, ...selection], change.rule);
    pendingRule.current = change.rule;
  };

  const onOpenChange = (open: boolean) => {
    popoverOpen.current = open;
    setOpenedAs(open ? label : null);
    onPopoverOpenChange?.(open);
    if (open) return;
    releaseSelection();
    if (pendingRule.current !== undefined) setAsking(true);
  };

  const answer = (ids: readonly string[] | null) => {
    const rule = pendingRule.current;
    pendingRule.current = undefined;
    setAsking(false);
    if (ids && rule !== undefined) void applyToRoutine(ids, rule);
    queueMicrotask(() => {
      if (focusWasLost()) cellRef.current?.focus();
    });
  };

  const others = selectedIds ? [...selectedIds].filter((id) => id !== task.id).length : 0;
  const label = summary ? 'Edit recurrence' : 'Add recurrence';

  return (
    <>
      <PopoverWithTrigger
        ariaLabel={openedAs ?? label}
        fallbackWidth={320}
        fallbackHeight={420}
        onOpenChange={onOpenChange}
        trigger={
          <CellButton ref={cellRef} cell="recurrence" className={compact ? undefined : 'cell-text'} aria-label={summary ? `${summary}. Click to edit recurrence.` : 'Add recurrence'}>
            {compact ? <RepeatIcon /> : summary || '—'}
          </CellButton>
        }
      >
        {(close) => (
          <RecurrenceEditor
            popoverMode
            recurrenceRule={ruleJson}
            plannedDate={task.planned_date}
            dueDate={task.due_date}
            isRoutine={isRoutine}
            onCommit={commit}
            onClose={close}
          />
        )}
      </PopoverWithTrigger>
      <AnchoredPopover open={asking} triggerRef={cellRef} onClose={() => answer(null)} ariaLabel="Apply this schedule to all selected tasks?">
        <div className="recurrence-confirm">
          <p className="recurrence-summary">Apply this schedule to all selected tasks?</p>
          <p className="recurrence-note">{otherTasksText(others)}</p>
          <div className="recurrence-actions">
            <Button ref={justThisRef} size="sm" variant="outline" onClick={() => answer([task.id])}>
              Just this task
            </Button>
            <Button size="sm" onClick={() => answer([task.id, ...(selectedIds ?? [])])}>
              Apply to selected
            </Button>
          </div>
        </div>
      </AnchoredPopover>
    </>
  );
}
