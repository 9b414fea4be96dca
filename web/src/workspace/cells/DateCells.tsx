import { useState, type MouseEvent, type Ref, type RefObject } from 'react';
import { getNow } from '../../services/clock';
import { Button } from '../../shell/kit/Button';
import { CellButton } from '../../shell/kit/CellButton';
import { announce } from '../../shell/notices/announce';
import { useDefaultDateType } from '../../shell/preferences';
import { AnchoredPopover } from '../popover/AnchoredPopover';
import { DATE_TEXT_PLACEHOLDER, formatCellDate, formatStartTime, isCompleteDate, startTimeFromInput } from './cell-format';
import type { CellTask, DateType } from './task-cell-types';
import { CellEditInput, useLazyCellEditor, type CellEditInputProps } from './use-cell-editor';

const stopClick = (event: MouseEvent) => event.stopPropagation();

export function dateTypeOf(task: Pick<CellTask, 'due_date' | 'planned_date'>): DateType | 'empty' {
  if (task.due_date) return 'due';
  if (task.planned_date) return 'planned';
  return 'empty';
}

function dateCellName(type: DateType | 'empty', shown: string): string {
  if (type === 'due') return `Due: ${shown}, click to edit`;
  if (type === 'planned') return `Planned: ${shown}, click to edit`;
  return 'No date — click to set';
}

function dateSetMessage(type: DateType, value: string): string {
  return `${type === 'due' ? 'Due date' : 'Planned date'} set to ${formatCellDate(value, getNow())}`;
}

const DATE_NOT_SAVED = 'Date not saved — please enter a complete date';

/**
 * Dates are typed as text: the platform's own date field is drawn by each web engine in its own
 * way and, in a cell, too narrow to show its year.
 */
function DateTextEditInput(props: Omit<CellEditInputProps, 'type'>) {
  return <CellEditInput {...props} type="text" inputMode="numeric" placeholder={DATE_TEXT_PLACEHOLDER} className="date-text-input" />;
}

export interface DateCellProps {
  task: CellTask;
  onDateChange(value: string | null, type?: DateType): void | Promise<void>;
}

export function DateCell({ task, onDateChange }: DateCellProps) {
  const type = dateTypeOf(task);
  const current = task.due_date ?? task.planned_date ?? '';
  const [pending, setPending] = useState<string | null>(null);
  // Most cells never ask; the question's popover is built on the first ask, then stays.
  const [asked, setAsked] = useState(false);
  const editor = useLazyCellEditor({
    field: 'Date',
    initialText: () => current,
    onCommit: (typed) => {
      const value = typed.trim();
      if (value === '') return { message: 'Date updated', write: current ? Promise.resolve(onDateChange(null)) : undefined };
      if (!isCompleteDate(value)) return { message: DATE_NOT_SAVED };
      if (value === current) return { message: 'Date updated' };
      // A first date asks whether it is a deadline before it is written.
      if (type === 'empty') {
        setPending(value);
        setAsked(true);
        return { message: 'Date updated' };
      }
      return { message: 'Date updated', write: Promise.resolve(onDateChange(value)) };
    },
  });
  const shown = formatCellDate(current, getNow());

  if (editor.editing) {
    return <DateTextEditInput session={editor.session} aria-label="Edit date" data-cell="date" />;
  }
  return (
    <>
      <CellButton
        cell="date"
        ref={editor.displayRef as Ref<HTMLButtonElement>}
        aria-label={dateCellName(type, shown)}
        data-date-type={type}
        style={type === 'due' ? { textDecoration: 'underline' } : undefined}
        onClick={(event) => {
          event.stopPropagation();
          editor.enter();
        }}
      >
        {shown}
      </CellButton>
      {asked && (
        <DateTypePopover
          pendingDate={pending}
          triggerRef={editor.displayRef}
          onChoose={(chosen) => {
            const value = pending;
            setPending(null);
            if (value === null) return;
            void onDateChange(value, chosen);
            announce(dateSetMessage(chosen, value));
          }}
        />
      )}
    </>
  );
}

interface DateTypePopoverProps {
  pendingDate: string | null;
  triggerRef: RefObject<HTMLElement | null>;
  onChoose(type: DateType): void;
}

/** Asks whether a first date is a deadline; any other close takes the user's default type. */
export function DateTypePopover({ pendingDate, triggerRef, onChoose }: DateTypePopoverProps) {
  const defaultType: DateType = useDefaultDateType() === 'planned' ? 'planned' : 'due';
  const order: DateType[] = defaultType === 'due' ? ['due', 'planned'] : ['planned', 'due'];
  return (
    <AnchoredPopover
      open={pendingDate !== null}
      triggerRef={triggerRef}
      onClose={() => onChoose(defaultType)}
      ariaLabel="Choose date type"
      className="date-type-popover"
    >
      <p className="date-type-question">Is this a hard deadline?</p>
      <div className="date-type-buttons">
        {order.map((choice) => (
          <Button key={choice} variant={choice === defaultType ? 'default' : 'outline'} size="sm" onClick={() => onChoose(choice)}>
            {choice === 'due' ? 'Due date' : 'Planned'}
          </Button>
        ))}
      </div>
    </AnchoredPopover>
  );
}

export interface ResolvedDateCellProps {
  task: Pick<CellTask, 'resolved_date'>;
  onResolvedDateChange(value: string | null): void | Promise<void>;
}

export function ResolvedDateCell({ task, onResolvedDateChange }: ResolvedDateCellProps) {
  const current = task.resolved_date ?? '';
  const editor = useLazyCellEditor({
    field: 'Resolved date',
    initialText: () => current,
    onCommit: (typed) => {
      const value = typed.trim();
      const message = 'Resolved date updated';
      if (value !== '' && !isCompleteDate(value)) return { message: DATE_NOT_SAVED };
      if (value === current || (value === '' && !current)) return { message };
      return { message, write: Promise.resolve(onResolvedDateChange(value === '' ? null : value)) };
    },
  });
  if (editor.editing) {
    return <DateTextEditInput session={editor.session} aria-label="Edit resolved date" data-cell="resolved" />;
  }
  const shown = formatCellDate(current, getNow());
  return (
    <CellButton
      cell="resolved"
      ref={editor.displayRef as Ref<HTMLButtonElement>}
      aria-label={current ? `Resolved: ${shown}, click to edit` : 'No resolved date — click to set'}
      onClick={(event) => {
        stopClick(event);
        editor.enter();
      }}
    >
      {shown}
    </CellButton>
  );
}

export interface StartTimeCellProps {
  task: Pick<CellTask, 'start_time'>;
  onStartTimeChange(value: string | null): void | Promise<void>;
}

export function StartTimeCell({ task, onStartTimeChange }: StartTimeCellProps) {
  const stored = task.start_time ?? '';
  const shown = formatStartTime(stored);
  const editor = useLazyCellEditor({
    field: 'Start time',
    initialText: () => stored.slice(0, 5),
    onCommit: (value) => {
      const message = 'Start time updated';
      const next = startTimeFromInput(value);
      if (next === undefined || next === (stored || null)) return { message };
      return { message, write: Promise.resolve(onStartTimeChange(next)) };
    },
  });
  if (editor.editing) {
    return <CellEditInput session={editor.session} type="time" aria-label="Edit start time" data-cell="start_time" />;
  }
  return (
    <CellButton
      cell="start_time"
      ref={editor.displayRef as Ref<HTMLButtonElement>}
      aria-label={shown === '—' ? 'No start time — click to set' : `Start: ${shown}, click to edit`}
      onClick={(event) => {
        stopClick(event);
        editor.enter();
      }}
    >
      {shown}
    </CellButton>
  );
}
