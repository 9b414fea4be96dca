import { useCallback, useLayoutEffect, useRef, useState, type ChangeEvent, type FocusEvent, type KeyboardEvent, type MouseEvent } from 'react';
import { useEditFocusReturn } from '../../shell/kit/inline-edit';
import { hostErrorMessage } from '../../shell/bridge/host-error';
import { showErrorToast } from '../../shell/notices/toast-store';

export const EDIT_CANCELLED = 'Edit cancelled';

export interface CellEditorOptions {
  /** Spoken as "Editing <field>". */
  field: string;
  /** The text the input starts with. */
  initialText: () => string;
  /** Writes what was typed; returns the exit text, and may hand back a write still running. */
  onCommit: (text: string) => { message: string; write?: Promise<unknown> | void };
  selectAll?: boolean;
}

/**
 * A cell that swaps its display for an input: Enter and leaving commit, Escape cancels, and
 * the blur that follows an Escape does nothing, so a cancel never commits.
 */
export function useCellEditor({ field, initialText, onCommit, selectAll = false }: CellEditorOptions) {
  const [editing, setEditing] = useState(false);
  const [text, setText] = useState('');
  const displayRef = useRef<HTMLElement | null>(null);
  const inputRef = useRef<HTMLInputElement | null>(null);
  const active = useRef(false);
  const focusReturn = useEditFocusReturn(displayRef);
  const latest = useRef(onCommit);
  latest.current = onCommit;

  const enter = useCallback(() => {
    if (active.current) return;
    active.current = true;
    setText(initialText());
    setEditing(true);
    focusReturn.onEnter(`Editing ${field}`);
  }, [field, focusReturn, initialText]);

  useLayoutEffect(() => {
    if (!editing) return;
    const input = inputRef.current;
    input?.focus();
    if (selectAll) input?.select();
  }, [editing, selectAll]);

  const finish = (value: string | null, fromBlur: boolean) => {
    if (!active.current) return;
    active.current = false;
    let message = EDIT_CANCELLED;
    let write: Promise<unknown> | void = undefined;
    if (value !== null) ({ message, write } = latest.current(value));
    // A refused write is shown; the cell keeps the stored value on the next reload.
    if (write) write.catch((error: unknown) => showErrorToast(hostErrorMessage(error)));
    focusReturn.onLeave(() => setEditing(false), message, { fromBlur });
  };

  const inputProps = {
    ref: inputRef,
    value: text,
    onChange: (event: ChangeEvent<HTMLInputElement>) => setText(event.target.value),
    onKeyDown: (event: KeyboardEvent<HTMLInputElement>) => {
      if (event.key === 'Escape') {
        event.preventDefault();
        event.stopPropagation();
        finish(null, false);
      } else if (event.key === 'Enter') {
        event.preventDefault();
        event.stopPropagation();
        finish(event.currentTarget.value, false);
      } else if (event.key === ' ' || event.key === 'Delete' || event.key === 'Backspace') {
        // Typing, not a cell or row key.
        event.stopPropagation();
      }
    },
    onBlur: (event: FocusEvent<HTMLInputElement>) => finish(event.currentTarget.value, true),
    onClick: (event: MouseEvent) => event.stopPropagation(),
  };

  return { editing, enter, displayRef, inputProps };
}
