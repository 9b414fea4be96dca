import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { useOpenSheetCount } from '../shell/kit/open-sheet-count';
import { announce } from '../shell/notices/announce';
import { committedStepperValue, digitsOnly } from './number-stepper-rules';

export interface NumberStepperProps {
  value: number;
  onChange(value: number): void;
  min: number;
  max: number;
  step?: number;
  label: string;
  format?: (value: number) => string;
  id?: string;
}

export function NumberStepper({ value, onChange, min, max, step = 1, label, format, id }: NumberStepperProps) {
  const [editing, setEditing] = useState(false);
  const [text, setText] = useState('');
  const valueRef = useRef<HTMLButtonElement>(null);
  const leaving = useRef(false);
  const shown = format ? format(value) : String(value);

  // Inside a sheet, Escape in the box ends the edit and leaves the sheet open.
  useEffect(() => {
    if (!editing) return;
    const counter = useOpenSheetCount.getState();
    counter.inc();
    return () => counter.dec();
  }, [editing]);

  const startEditing = () => {
    leaving.current = false;
    setText(String(value));
    setEditing(true);
    announce(`Editing ${label}`);
  };

  const leave = (save: boolean) => {
    if (leaving.current) return;
    leaving.current = true;
    const committed = save ? committedStepperValue(text, min, max) : null;
    if (committed === null) announce('Edit cancelled');
    else {
      onChange(committed);
      announce(`${label} updated`);
    }
    setEditing(false);
    // The box goes away; focus goes back to the value unless the user moved it elsewhere. In a
    // dialog, focus that fell from the box lands on the dialog itself rather than the body.
    requestAnimationFrame(() => {
      const active = document.activeElement;
      if (active === null || active === document.body || (valueRef.current && active.contains(valueRef.current))) valueRef.current?.focus();
    });
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      leave(true);
    } else if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      leave(false);
    }
  };

  return (
    <div role="group" aria-label={label} className="number-stepper" data-slot="number-stepper">
      <button
        type="button"
        className="number-stepper-button"
        aria-label={`Decrease ${label}`}
        disabled={value <= min}
        onClick={() => onChange(Math.max(min, value - step))}
      >
        −
      </button>
      <span aria-live="polite">
        {editing ? (
          <input
            id={id}
            type="text"
            inputMode="numeric"
            autoFocus
            className="kit-input number-stepper-input"
            aria-label={label}
            value={text}
            onChange={(event) => setText(digitsOnly(event.target.value))}
            onKeyDown={onKeyDown}
            onBlur={() => leave(true)}
          />
        ) : (
          <button
            ref={valueRef}
            id={id}
            type="button"
            className="number-stepper-value"
            aria-label={`${label}: ${shown}. Click to type a number.`}
            onClick={startEditing}
          >
            {shown}
          </button>
        )}
      </span>
      <button
        type="button"
        className="number-stepper-button"
        aria-label={`Increase ${label}`}
        disabled={value >= max}
        onClick={() => onChange(Math.min(max, value + step))}
      >
        +
      </button>
    </div>
  );
}
