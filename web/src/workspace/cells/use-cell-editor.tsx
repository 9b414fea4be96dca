import {
  useCallback,
  useLayoutEffect,
  useRef,
  useState,
  type ChangeEvent,
  type FocusEvent,
  type KeyboardEvent,
  type MouseEvent,
  type RefObject,
} from 'react';
import { useEditFocusReturn } from '../../shell/kit/inline-edit';
import { TextInput, type TextInputProps } from '../../shell/kit/TextInput';
import { hostErrorMessage } from '../../bridge/host-error';
import { announce } from '../../shell/notices/announce';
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

/** What an editing session needs from its cell. */
export interface CellEditSession {
  options: CellEditorOptions;
  displayRef: RefObject<HTMLElement | null>;
  /** Set while a session runs; cleared by the session's end, so the blur after Escape does nothing. */
  active: { current: boolean };
  close(): void;
}

/** The cell's side of an editor: whether it edits, and how it starts. */
function useEditSwitch(options: CellEditorOptions) {
  const [editing, setEditing] = useState(false);
  const displayRef = useRef<HTMLElement | null>(null);
  const active = useRef(false);
  const begin = () => {
    if (active.current) return false;
    active.current = true;
    setEditing(true);
    announce(`Editing ${options.field}`);
    return true;
  };
  const session: CellEditSession = { options, displayRef, active, close: () => setEditing(false) };
  return { editing, begin, displayRef, session };
}

/** The input's text and keys: Enter and leaving commit, Escape cancels. */
function useEditInput(session: CellEditSession, startText: string | (() => string)) {
  const [text, setText] = useState(startText);
  const inputRef = useRef<HTMLInputElement | null>(null);
  const focusReturn = useEditFocusReturn(session.displayRef);
  const latest = useRef(session);
  latest.current = session;

  const finish = (value: string | null, fromBlur: boolean) => {
    const { active, options, close } = latest.current;
    if (!active.current) return;
    active.current = false;
    let message = EDIT_CANCELLED;
    let write: Promise<unknown> | void = undefined;
    if (value !== null) ({ message, write } = options.onCommit(value));
    // A refused write is shown; the cell keeps the stored value on the next reload.
    if (write) write.catch((error: unknown) => showErrorToast(hostErrorMessage(error)));
    focusReturn.onLeave(close, message, { fromBlur });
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
  return { inputProps, inputRef, setText };
}

function focusInput(input: HTMLInputElement | null, selectAll: boolean | undefined) {
  input?.focus();
  if (selectAll) input?.select();
}

/**
 * A cell that swaps its display for an input: Enter and leaving commit, Escape cancels, and
 * the blur that follows an Escape does nothing, so a cancel never commits.
 */
export function useCellEditor(options: CellEditorOptions) {
  const edit = useEditSwitch(options);
  const input = useEditInput(edit.session, '');
  const { begin } = edit;
  const { setText } = input;
  const enter = useCallback(() => {
    if (begin()) setText(options.initialText());
    // The switch reads its options when called; only the text source matters here.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [options.initialText]);
  useLayoutEffect(() => {
    if (edit.editing) focusInput(input.inputRef.current, options.selectAll);
  }, [edit.editing, options.selectAll, input.inputRef]);
  return { editing: edit.editing, enter, displayRef: edit.displayRef, inputProps: input.inputProps };
}

/**
 * The same editor for cells drawn in every row: until the user starts an edit the cell holds only
 * a flag and a ref; the input's state exists while `CellEditInput` is drawn.
 */
export function useLazyCellEditor(options: CellEditorOptions) {
  const edit = useEditSwitch(options);
  return {
    editing: edit.editing,
    enter: () => void edit.begin(),
    displayRef: edit.displayRef,
    session: edit.session,
  };
}

export type CellEditInputProps = Omit<TextInputProps, 'value' | 'onChange' | 'onKeyDown' | 'onBlur' | 'onClick'> & {
  session: CellEditSession;
};

/** The input of a `useLazyCellEditor` session; its text starts from the cell's initial text. */
export function CellEditInput({ session, ...props }: CellEditInputProps) {
  const input = useEditInput(session, session.options.initialText);
  const { inputRef } = input;
  const { selectAll } = session.options;
  useLayoutEffect(() => focusInput(inputRef.current, selectAll), [inputRef, selectAll]);
  return <TextInput variant="cell" {...props} {...input.inputProps} />;
}
