import { useEffect, useRef, useState } from 'react';
import type { Task } from '../../domain/task-record';
import { announce } from '../../shell/notices/announce';
import { DATE_TEXT_PLACEHOLDER, isCompleteDate } from '../cells/cell-format';
import { DateTypePopover } from '../cells/DateCells';
import type { DateType } from './date-change';

const ALERT_MS = 4000;

export interface TaskDateFieldProps {
  task: Pick<Task, 'due_date' | 'planned_date'>;
  hasCalendarRecurrence: boolean;
  isDateRuleDerived: boolean;
  onDateChange: (type: DateType, date: string | null) => void | Promise<void>;
}

const typeWord = (type: DateType) => (type === 'due' ? 'Due' : 'Planned');

export function TaskDateField({ task, hasCalendarRecurrence, isDateRuleDerived, onDateChange }: TaskDateFieldProps) {
  const type: DateType = task.due_date ? 'due' : 'planned';
  const stored = task.due_date ?? task.planned_date;
  const [edit, setEdit] = useState(stored ?? '');
  const [pending, setPending] = useState<string | null>(null);
  const [alert, setAlert] = useState<string | null>(null);
  const focused = useRef(false);
  const inputRef = useRef<HTMLInputElement>(null);
  const alertTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const pendingRef = useRef(pending);
  pendingRef.current = pending;
  useEffect(() => {
    if (!focused.current && pendingRef.current === null) setEdit(stored ?? '');
  }, [stored]);

  useEffect(
    () => () => {
      if (alertTimer.current !== null) clearTimeout(alertTimer.current);
    },
    [],
  );

  const showAlert = (text: string) => {
    setAlert(text);
    if (alertTimer.current !== null) clearTimeout(alertTimer.current);
    alertTimer.current = setTimeout(() => setAlert(null), ALERT_MS);
  };

  const onChange = (value: string) => {
    setEdit(value);
    if (value === '' && pending !== null) {
      setPending(null);
      return;
    }
    if (isCompleteDate(value) && (stored === null || pending !== null)) setPending(value);
  };

  const onBlur = () => {
    focused.current = false;
    if (pending !== null) return;
    const value = edit.trim();
    if (value !== '' && !isCompleteDate(value)) {
      showAlert('Date not saved — please enter a complete date (YYYY-MM-DD).');
      announce('Date not saved — please enter a complete date');
      // Out of the field it shows what is stored, not the entry that was refused.
      setEdit(stored ?? '');
      return;
    }
    if (value === (stored ?? '')) return;
    void onDateChange(type, value === '' ? null : value);
    if (value === '') setEdit('');
    announce(`${typeWord(type)} date set to ${value === '' ? 'none' : value}`);
  };

  const choosePendingType = (chosen: DateType) => {
    const date = pending;
    setPending(null);
    if (date === null) return;
    // Focus comes back to the input, which then no longer follows the stored date.
    setEdit(date);
    void onDateChange(chosen, date);
    announce(`${typeWord(chosen)} date set to ${date}`);
  };

  const clear = () => {
    if (hasCalendarRecurrence && isDateRuleDerived) {
      showAlert('Remove recurrence to clear this date.');
      announce('Date already matches recurrence — remove recurrence to clear');
      return;
    }
    void onDateChange(type, null);
    announce(hasCalendarRecurrence ? 'Reverted to scheduled date' : 'Date cleared');
  };

  const switchType = () => {
    if (stored === null) return;
    const other: DateType = type === 'due' ? 'planned' : 'due';
    void onDateChange(other, stored);
    announce(`Changed to ${other} date`);
  };

  return (
    <div className="task-date-field">
      <div className="task-date-row">
        <input
          ref={inputRef}
          type="text"
          inputMode="numeric"
          className="kit-input date-text-input"
          data-slot="input"
          aria-label={`${typeWord(type)} date`}
          placeholder={DATE_TEXT_PLACEHOLDER}
          value={edit}
          onFocus={() => {
            focused.current = true;
          }}
          onChange={(event) => onChange(event.target.value)}
          onBlur={onBlur}
        />
        {stored !== null && pending === null && (
          <button
            type="button"
            className="detail-chip-button"
            aria-label={`Date type: ${typeWord(type)} — click to switch`}
            onClick={switchType}
          >
            {typeWord(type)}
          </button>
        )}
        {stored !== null && (
          <button type="button" className="detail-icon-button" aria-label="Clear date" onClick={clear}>
            ✕
          </button>
        )}
      </div>
      <DateTypePopover pendingDate={pending} triggerRef={inputRef} onChoose={choosePendingType} />
      {alert !== null && (
        <p role="alert" className="task-date-alert">
          {alert}
        </p>
      )}
    </div>
  );
}

