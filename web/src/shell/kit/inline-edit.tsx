import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type ChangeEvent,
  type FocusEvent,
  type KeyboardEvent,
  type ReactNode,
  type RefObject,
} from 'react';
import { flushSync } from 'react-dom';
import { hostErrorMessage } from '../../bridge/host-error';
import { announce } from '../notices/announce';
import { showErrorToast, showInfoToast } from '../notices/toast-store';
import { CellButton, type CellButtonVariant } from './CellButton';
import { TextInput } from './TextInput';

export interface InlineEditorRenderProps {
  initialText: string;
  commit: (text: string, collision?: unknown) => void;
  cancel: () => void;
  ariaLabel: string | undefined;
  placeholder: string | undefined;
}

export interface InlineEditOptions<M = unknown> {
  value: string;
  onSave: (text: string) => void | Promise<void>;
  ariaLabel?: string;
  readOnly?: boolean;
  autoEdit?: boolean;
  onEditStart?: () => void;
  onEditEnd?: () => void;
  /** Looks for another item that already has this text; a match is handed to onCollision. */
  collisionCheck?: (text: string) => Promise<M | null | undefined> | M | null | undefined;
  onCollision?: (match: M, text: string) => void;
  placeholder?: string;
  renderEditor?: (props: InlineEditorRenderProps) => ReactNode;
}

function isPrintableKey(event: KeyboardEvent): boolean {
  return event.key.length === 1 && !event.ctrlKey && !event.metaKey && !event.altKey;
}

/** The rules every inline text editor follows. */
export function useInlineEdit<M = unknown>(options: InlineEditOptions<M>) {
  const { value, ariaLabel, readOnly = false, autoEdit = false } = options;
  const [editing, setEditing] = useState(autoEdit && !readOnly);
  const [text, setText] = useState(value);
  const displayRef = useRef<HTMLElement | null>(null);
  const inputRef = useRef<HTMLInputElement | null>(null);
  const editingRef = useRef(editing);
  editingRef.current = editing;
  const latest = useRef(options);
  latest.current = options;
  const startAnnounced = useRef(false);
  const selectAll = useRef(true);
  const committing = useRef(false);

  const label = ariaLabel;

  const leave = useCallback((refocus: boolean) => {
    if (!editingRef.current) return;
    editingRef.current = false;
    flushSync(() => setEditing(false));
    latest.current.onEditEnd?.();
    if (refocus) displayRef.current?.focus();
  }, []);

  const enter = useCallback(
    (initial?: string) => {
      if (latest.current.readOnly) {
        // The toast is spoken as it shows: told once.
        showInfoToast(label ? `${label} cannot be edited` : 'This field cannot be edited');
        return;
      }
      setText(initial ?? latest.current.value);
      // A typed first character must not be selected, or the next keystroke would replace it.
      selectAll.current = initial === undefined;
      startAnnounced.current = false;
      editingRef.current = true;
      setEditing(true);
    },
    [label],
  );

  // Focus, selection and the start announcement happen once the text box exists.
  useLayoutEffect(() => {
    if (!editing || startAnnounced.current) return;
    startAnnounced.current = true;
    const input = inputRef.current;
    if (input) {
      input.focus();
      if (selectAll.current) input.select();
      else input.setSelectionRange(input.value.length, input.value.length);
    }
    announce(label ? `Editing ${label}` : 'Editing field');
    latest.current.onEditStart?.();
  }, [editing, label]);

  const cancel = useCallback(() => {
    setText(latest.current.value);
    announce('Edit cancelled');
    leave(true);
  }, [leave]);

  const commit = useCallback(
    async (raw: string, refocus: boolean, collision?: unknown) => {
      if (!editingRef.current || committing.current) return;
      const trimmed = raw.trim();
      const opts = latest.current;
      if (trimmed === '') {
        announce('Name cannot be empty. Edit cancelled.');
        setText(opts.value);
        leave(refocus);
        return;
      }
      if (trimmed === opts.value) {
        announce('Edit cancelled');
        leave(refocus);
        return;
      }
      if (collision !== undefined && collision !== null && opts.onCollision) {
        opts.onCollision(collision as M, trimmed);
        leave(refocus);
        return;
      }
      if (opts.collisionCheck && opts.onCollision) {
        committing.current = true;
        let match: M | null | undefined;
        try {
          match = await opts.collisionCheck(trimmed);
        } finally {
          committing.current = false;
        }
        // Escape while the check ran has already ended the edit.
        if (!editingRef.current) return;
        if (match !== null && match !== undefined) {
          opts.onCollision(match, trimmed);
          leave(refocus);
          return;
        }
      }
      let saving: Promise<void>;
      try {
        saving = Promise.resolve(opts.onSave(trimmed));
      } catch (error) {
        saving = Promise.reject(error);
      }
      leave(refocus);
      // "Updated" only once the save has gone through; a refused save is shown, not swallowed.
      try {
        await saving;
      } catch (error) {
        showErrorToast(hostErrorMessage(error));
        return;
      }
      announce(label ? `${label} updated` : 'Field updated');
    },
    [label, leave],
  );

  const displayProps = {
    ref: (node: HTMLElement | null) => {
      displayRef.current = node;
    },
    // A read-only value promises no editing it cannot give.
    'aria-label': readOnly ? (label ?? value) : `${label ?? value}. Press Enter to edit.`,
    onClick: () => enter(),
    onKeyDown: (event: KeyboardEvent) => {
      if (event.key === 'F2' || event.key === 'Enter') {
        event.preventDefault();
        enter();
      } else if (isPrintableKey(event)) {
        event.preventDefault();
        enter(event.key);
      }
    },
  };

  const inputProps = {
    ref: inputRef as RefObject<HTMLInputElement>,
    value: text,
    'aria-label': label ?? 'Edit field',
    'data-inline-edit': 'true',
    placeholder: options.placeholder,
    style: { width: `${Math.max(4, text.length + 1)}ch` },
    onChange: (event: ChangeEvent<HTMLInputElement>) => setText(event.target.value),
    onKeyDown: (event: KeyboardEvent<HTMLInputElement>) => {
      if (event.key === 'Enter') {
        event.preventDefault();
        void commit(event.currentTarget.value, true);
      } else if (event.key === 'Escape') {
        event.preventDefault();
        event.stopPropagation();
        cancel();
      } else if (event.key === 'Tab') {
        void commit(event.currentTarget.value, false);
      }
    },
    onBlur: (event: FocusEvent<HTMLInputElement>) => {
      void commit(event.currentTarget.value, false);
    },
  };

  const editorProps: InlineEditorRenderProps = {
    initialText: text,
    commit: (value, collision) => void commit(value, true, collision),
    cancel,
    ariaLabel: label,
    placeholder: options.placeholder,
  };

  return { editing, text, enter, cancel, displayProps, inputProps, editorProps };
}

export interface InlineEditTextProps<M = unknown> extends InlineEditOptions<M> {
  className?: string;
}

export function InlineEditText<M = unknown>(props: InlineEditTextProps<M>) {
  const edit = useInlineEdit(props);
  if (edit.editing) {
    if (props.renderEditor) return <>{props.renderEditor(edit.editorProps)}</>;
    return <TextInput {...edit.inputProps} />;
  }
  const { ref, ...display } = edit.displayProps;
  return (
    <button
      type="button"
      ref={ref}
      data-slot="inline-edit-display"
      className={props.className ? `kit-inline-edit-text ${props.className}` : 'kit-inline-edit-text'}
      {...display}
    >
      {props.value === '' && props.placeholder ? <span className="body">{props.placeholder}</span> : props.value}
    </button>
  );
}

export interface InlineEditCellProps<M = unknown> extends InlineEditOptions<M> {
  cell: string;
  variant?: CellButtonVariant;
  testId?: string;
}

export function InlineEditCell<M = unknown>({ cell, variant = 'primary', testId, ...props }: InlineEditCellProps<M>) {
  const edit = useInlineEdit(props);
  if (edit.editing) {
    if (props.renderEditor) return <>{props.renderEditor(edit.editorProps)}</>;
    return <TextInput variant="cell" {...edit.inputProps} />;
  }
  const { ref, ...display } = edit.displayProps;
  return (
    <CellButton cell={cell} variant={variant} testId={testId} ref={ref} {...display}>
      {props.value === '' && props.placeholder ? <span className="body">{props.placeholder}</span> : props.value}
    </CellButton>
  );
}

/**
 * Focus bookkeeping for editors that replace a display element: after leaving, focus goes back
 * to the display if it was lost, and the leave is announced.
 */
export function useEditFocusReturn(displayRef: RefObject<HTMLElement | null>) {
  const pending = useRef<ReturnType<typeof setTimeout> | null>(null);

  useEffect(
    () => () => {
      if (pending.current !== null) clearTimeout(pending.current);
    },
    [],
  );

  const finish = useCallback(
    (stateChange: () => void, message?: string) => {
      flushSync(stateChange);
      const active = document.activeElement;
      const lost = !active || active === document.body || !active.isConnected;
      if (lost) displayRef.current?.focus();
      if (message) announce(message);
    },
    [displayRef],
  );

  return {
    onEnter(message?: string) {
      if (message) announce(message);
    },
    onLeave(stateChange: () => void, message?: string, options: { fromBlur?: boolean } = {}) {
      if (!options.fromBlur) {
        finish(stateChange, message);
        return;
      }
      // A blur is followed by the next element's focus; wait for it before judging focus lost.
      if (pending.current !== null) clearTimeout(pending.current);
      pending.current = setTimeout(() => {
        pending.current = null;
        finish(stateChange, message);
      }, 0);
    },
  };
}
