import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { useOpenSheetCount } from '../../shell/kit/open-sheet-count';
import { announce } from '../../shell/notices/announce';
import { clampTaskCount, MAX_TASK_COUNT, MIN_TASK_COUNT } from './planning-choices';

export interface TaskCountStepperProps {
  value: number;
  onChange(value: number): void;
}

/** The number a user typed, or null when the text is not one. */
function typedCount(text: string): number | null {
  if (text.trim() === '') return null;
  const value = Number(text);
  return Number.isFinite(value) ? value : null;
}

export function TaskCountStepper({ value, onChange }: TaskCountStepperProps) {
  const [editing, setEditing] = useState(false);
  const [draft, setDraft] = useState('');
  const valueButton = useRef<HTMLButtonElement>(null);
  const input = useRef<HTMLInputElement>(null);
  const closing = useRef(false);

  useEffect(() => {
    if (!editing) return;
    const counter = useOpenSheetCount.getState();
    counter.inc();
    input.current?.select();
    return () => counter.dec();
  }, [editing]);

  const change = (next: number) => onChange(clampTaskCount(next));

  const startEdit = () => {
    closing.current = false;
    setDraft(String(value));
    setEditing(true);
    announce(`Editing task count, current value ${value}`);
  };

  const finish = (commit: boolean) => {
    if (closing.current) return;
    closing.current = true;
    const typed = commit ? typedCount(draft) : null;
    if (typed !== null) {
      const next = clampTaskCount(typed);
      onChange(next);
      announce(`Set to ${next}`);
    } else {
      announce(`Cancelled, kept at ${value}`);
    }
    setEditing(false);
    requestAnimationFrame(() => {
      if (document.activeElement === document.body || document.activeElement === null) valueButton.current?.focus();
    });
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Enter' || event.key === 'Escape') {
      // The sheet must not see these keys while the field is open.
      event.preventDefault();
      event.stopPropagation();
      event.nativeEvent.stopImmediatePropagation();
      finish(event.key === 'Enter');
    }
  };

  return (
    <span className="planning-stepper" data-slot="task-count-stepper">
      <button type="button" className="planning-stepper-button" aria-label="Fewer tasks" disabled={value <= MIN_TASK_COUNT} onClick={() => change(value - 1)}>
        −
      </button>
      {editing ? (
        <input
          ref={input}
          type="number"
          min={MIN_TASK_COUNT}
          max={MAX_TASK_COUNT}
          className="planning-stepper-input"
          aria-label="Task count"
          value={draft}
          onChange={(event) => setDraft(event.target.value)}
          onKeyDown={onKeyDown}
          onBlur={() => finish(true)}
        />
      ) : (
        <button ref={valueButton} type="button" className="planning-stepper-value" aria-label={`${value} tasks (click to edit)`} onClick={startEdit}>
          {value}
        </button>
      )}
      <button type="button" className="planning-stepper-button" aria-label="More tasks" disabled={value >= MAX_TASK_COUNT} onClick={() => change(value + 1)}>
        +
      </button>
    </span>
  );
}
