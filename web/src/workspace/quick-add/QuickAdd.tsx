import { useEffect, useRef, useState, type FocusEvent, type KeyboardEvent } from 'react';
import { focusWasLost } from '../../shell/focus-home';
import { TextInput } from '../../shell/kit';
import './quick-add.css';
import { submitQuickAdd, type QueuedEntry } from './submit';

export interface QuickAddProps {
  inputId?: string;
  defaultProjectId: string;
  addToDaily?: boolean;
  onTaskCreated?: (ids: string[]) => void;
  /** The task new entries go under, chosen by the screen (the focused row). */
  parentTaskId?: string | null;
  onClearParent?: () => void;
  parentTaskTitle?: string | null;
}

const STATUS_CLEAR_MS = 150;

function placeholderOf(queued: boolean, hasParent: boolean, parentTitle: string | null | undefined): string {
  if (queued) return 'Next task... (Enter to add, Enter on blank to submit)';
  if (hasParent && parentTitle) return `Add a subtask to ${parentTitle}... (Enter for new line)`;
  if (hasParent) return 'Add a subtask... (Enter for new line)';
  return 'Add a task... (Enter for new line)';
}

function nameOf(subtask: boolean, hasParent: boolean, parentTitle: string | null | undefined): string {
  if (hasParent && parentTitle) return `New subtask of ${parentTitle}`;
  if (subtask || hasParent) return 'New subtask';
  return 'New task';
}

/**
 * The one-line input above a task list: Enter queues a line, Tab makes the next one a subtask,
 * Enter on a blank line (or leaving the field) saves the queue.
 */
export function QuickAdd({ inputId, defaultProjectId, addToDaily = false, onTaskCreated, parentTaskId, onClearParent, parentTaskTitle }: QuickAddProps) {
  const [queue, setQueue] = useState<QueuedEntry[]>([]);
  const [text, setText] = useState('');
  const [subtask, setSubtask] = useState(false);
  const [messages, setMessages] = useState<string[]>([]);
  const [status, setStatus] = useState('');
  const [progress, setProgress] = useState<{ done: number; total: number } | null>(null);
  const rootRef = useRef<HTMLDivElement>(null);
  const inputRef = useRef<HTMLInputElement>(null);
  const statusTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const hasParent = Boolean(parentTaskId);

  useEffect(
    () => () => {
      if (statusTimer.current) clearTimeout(statusTimer.current);
    },
    [],
  );

  const submit = async (refocus: boolean) => {
    const entries = [...queue, { text, isSubtask: subtask }].filter((entry) => entry.text.trim() !== '');
    if (entries.length === 0) return;
    // The field empties at once, so what the user types during the save is not lost with the queue.
    setQueue([]);
    setText('');
    setSubtask(false);
    // A long paste saves one line after another; the count shows how far it has come.
    if (entries.length > 1) setProgress({ done: 0, total: entries.length });
    const outcome = await submitQuickAdd(entries, {
      defaultProjectId,
      addToDaily,
      parentTaskId: parentTaskId ?? null,
      onProgress: (done, total) => setProgress({ done, total }),
    }).finally(() => setProgress(null));
    setMessages(outcome.messages);
    const count = outcome.createdIds.length;
    if (count > 0) {
      setStatus(count === 1 ? 'Task added' : `${count} tasks added`);
      if (statusTimer.current) clearTimeout(statusTimer.current);
      statusTimer.current = setTimeout(() => setStatus(''), STATUS_CLEAR_MS);
      onTaskCreated?.(outcome.createdIds);
    }
    // A long save leaves focus where the user moved it meanwhile.
    if (refocus && focusWasLost(inputRef.current)) inputRef.current?.focus();
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    setMessages([]);
    const blank = text.trim() === '';
    switch (event.key) {
      case 'Enter':
        event.preventDefault();
        if (blank) {
          if (queue.length > 0) void submit(true);
        } else {
          setQueue([...queue, { text, isSubtask: subtask }]);
          setText('');
        }
        return;
      case 'Tab':
        if (!event.shiftKey && queue.length > 0 && text === '' && !subtask) {
          event.preventDefault();
          setSubtask(true);
        } else if (event.shiftKey && subtask) {
          event.preventDefault();
          setSubtask(false);
        }
        return;
      case 'Backspace': {
        const last = queue[queue.length - 1];
        if (text === '' && last) {
          event.preventDefault();
          setQueue(queue.slice(0, -1));
          setText(last.text);
          setSubtask(last.isSubtask);
        }
        return;
      }
      case 'Escape':
        if (queue.length === 0 && text === '') {
          if (hasParent) onClearParent?.();
        } else {
          event.preventDefault();
          setQueue([]);
          setText('');
          setSubtask(false);
        }
        return;
    }
  };

  const onBlur = (event: FocusEvent<HTMLDivElement>) => {
    const next = event.relatedTarget;
    if (next instanceof Node && rootRef.current?.contains(next)) return;
    // Focus that goes nowhere on the page while the window loses it is the user switching away.
    if (next === null && !document.hasFocus()) return;
    setMessages([]);
    if (text.trim() !== '' || queue.length > 0) void submit(false);
    else if (hasParent) onClearParent?.();
  };

  const pending = queue.filter((entry) => entry.text.trim() !== '').length + (text.trim() !== '' ? 1 : 0);

  return (
    <div ref={rootRef} className="quick-add" data-testid="quick-add" onBlur={onBlur} onMouseDown={() => setMessages([])}>
      {queue.length > 0 && (
        <ul aria-label="queued tasks" className="quick-add-queue">
          {queue.map((entry, index) => (
            <li key={index} data-subtask={entry.isSubtask || undefined}>
              {entry.isSubtask ? `↳ ${entry.text}` : entry.text}
            </li>
          ))}
        </ul>
      )}
      <div className="quick-add-line">
        {subtask && (
          <span className="quick-add-subtask-mark" aria-hidden="true">
            ↳
          </span>
        )}
        <TextInput
          ref={inputRef}
          id={inputId}
          value={text}
          aria-label={nameOf(subtask, hasParent, parentTaskTitle)}
          placeholder={placeholderOf(queue.length > 0, hasParent, parentTaskTitle)}
          onChange={(event) => setText(event.target.value)}
          onKeyDown={onKeyDown}
        />
      </div>
      <div role="alert" className="quick-add-messages">
        {messages.map((message, index) => (
          <p key={index}>{message}</p>
        ))}
        {pending > 0 && <p className="quick-add-count">{`${pending} ${pending === 1 ? 'task' : 'tasks'} queued · Enter on blank to submit`}</p>}
      </div>
      {progress && (
        <p className="quick-add-progress">
          <progress aria-label="Saving tasks" max={progress.total} value={progress.done} />
          {`${progress.done} of ${progress.total} saved`}
        </p>
      )}
      <div role="status" aria-live="polite" className="visually-hidden">
        {status}
      </div>
    </div>
  );
}
