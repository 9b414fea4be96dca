import { useCallback, useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent as ReactKeyboardEvent, type MutableRefObject, type ReactNode, type RefObject } from 'react';
import { createPortal } from 'react-dom';
import { isTaskResolved } from '../../domain/task-record';
import { CellButton } from '../../shell/kit/CellButton';
import { useInlineEdit } from '../../shell/kit/inline-edit';
import { useLongPress } from '../../shell/kit/long-press';
import { TextInput } from '../../shell/kit/TextInput';
import type { CellTask } from './task-cell-types';

const REVEAL_HOVER_MS = 300;
const REVEAL_WIDTH = 320;

export function titleRevealPosition(cell: { top: number; bottom: number; left: number }, viewport: { width: number; height: number }) {
  const left = Math.max(8, Math.min(cell.left, viewport.width - REVEAL_WIDTH - 8));
  const below = cell.bottom + 4;
  const top = below + 80 > viewport.height ? Math.max(8, cell.top - 84) : below;
  return { top, left };
}

function isCut(element: HTMLElement | null): boolean {
  return element !== null && element.scrollWidth > element.clientWidth;
}

/** Mounted only while shown, so a row pays for its listeners only then. */
function TitleReveal({ at, title, cellRef, onHide }: { at: { top: number; left: number }; title: string; cellRef: RefObject<HTMLElement | null>; onHide: () => void }) {
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onHide();
    };
    const onPress = (event: PointerEvent) => {
      if (!(event.target instanceof Node) || !cellRef.current?.contains(event.target)) onHide();
    };
    const onVisibility = () => {
      if (document.visibilityState === 'hidden') onHide();
    };
    window.addEventListener('scroll', onHide, true);
    window.addEventListener('blur', onHide);
    document.addEventListener('keydown', onKey, true);
    document.addEventListener('pointerdown', onPress, true);
    document.addEventListener('visibilitychange', onVisibility);
    return () => {
      window.removeEventListener('scroll', onHide, true);
      window.removeEventListener('blur', onHide);
      document.removeEventListener('keydown', onKey, true);
      document.removeEventListener('pointerdown', onPress, true);
      document.removeEventListener('visibilitychange', onVisibility);
    };
  }, [cellRef, onHide]);
  return createPortal(
    <div className="title-reveal" aria-hidden="true" style={{ top: at.top, left: at.left }}>
      {title}
    </div>,
    document.body,
  );
}

/** The full title of a cut-off cell, shown on hover, focus or a long press. */
function useTitleReveal(cellRef: RefObject<HTMLElement | null>) {
  const [at, setAt] = useState<{ top: number; left: number } | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const cancelTimer = () => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
  };
  const show = () => {
    const cell = cellRef.current;
    if (!cell || !isCut(cell)) return;
    setAt(titleRevealPosition(cell.getBoundingClientRect(), { width: window.innerWidth, height: window.innerHeight }));
  };
  const hide = useCallback(() => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
    setAt(null);
  }, []);

  const longPress = useLongPress(show);
  return {
    at,
    hide,
    triggerProps: {
      onMouseEnter: () => {
        cancelTimer();
        timer.current = setTimeout(show, REVEAL_HOVER_MS);
      },
      onMouseLeave: hide,
      onFocus: show,
      onBlur: hide,
      onTouchStart: longPress.onTouchStart,
      onTouchMove: longPress.onTouchMove,
      onTouchEnd: longPress.onTouchEnd,
      onTouchCancel: longPress.onTouchCancel,
    },
    consumeClick: longPress.consumeClick,
  };
}

export interface TitleCellProps {
  task: CellTask;
  /** Saves the title; the save refreshes the list itself. */
  onTitleSave(title: string): void | Promise<void>;
  layout?: 'subgrid' | 'flex';
  prefix?: ReactNode;
  suffix?: ReactNode;
}

export function titleEditorName(task: Pick<CellTask, 'chain_id' | 'task_type'>, layout: 'subgrid' | 'flex'): (title: string) => string {
  const recurring = layout === 'subgrid' && (task.chain_id !== null || task.task_type === 'recurring');
  return (title) => (recurring ? `${title}, recurring task` : 'Task title');
}

type TitleReveal = ReturnType<typeof useTitleReveal>;

function isPrintableKey(event: ReactKeyboardEvent<HTMLElement>): boolean {
  return event.key.length === 1 && !event.ctrlKey && !event.metaKey && !event.altKey;
}

interface TitleEditorProps extends Omit<TitleCellProps, 'layout' | 'prefix' | 'suffix'> {
  label: string;
  reveal: TitleReveal;
  cellRef: MutableRefObject<HTMLButtonElement | null>;
  /** The key that started the first edit, when it was a typed character. */
  firstKey: string | undefined;
}

/** The title with its editor; drawn from the first edit on, which it starts as it mounts. */
function TitleEditor({ task, onTitleSave, label, reveal, cellRef, firstKey }: TitleEditorProps) {
  const edit = useInlineEdit({
    value: task.title,
    ariaLabel: label,
    onSave: async (text) => {
      await onTitleSave(text);
    },
    onEditStart: () => reveal.hide(),
  });
  const { enter } = edit;
  // Once, as it mounts: later edits start from its own display.
  // eslint-disable-next-line react-hooks/exhaustive-deps
  useLayoutEffect(() => enter(firstKey), []);
  if (edit.editing) return <TextInput variant="cell" className="title-cell-input" {...edit.inputProps} />;
  const { ref: displayRef, onClick, ...display } = edit.displayProps;
  return (
    <CellButton
      cell="name"
      variant="primary"
      className="title-cell-text"
      ref={(node) => {
        cellRef.current = node;
        displayRef(node);
      }}
      {...display}
      {...reveal.triggerProps}
      onClick={(event) => {
        if (reveal.consumeClick(event)) return;
        event.stopPropagation();
        onClick();
      }}
    >
      <span className="title-cell-words">{task.title}</span>
    </CellButton>
  );
}

export function TitleCell({ task, onTitleSave, layout = 'subgrid', prefix, suffix }: TitleCellProps) {
  const label = titleEditorName(task, layout)(task.title);
  const cellRef = useRef<HTMLButtonElement | null>(null);
  const reveal = useTitleReveal(cellRef);
  // Most titles are never edited: the editor's state is built with the first edit, then stays.
  const [firstEdit, setFirstEdit] = useState<{ key?: string } | null>(null);
  const muted = layout === 'subgrid' && isTaskResolved(task);

  return (
    <div
      className="title-cell"
      data-cell="name"
      data-routine-item-id={task.id}
      data-routine-item-title={task.title}
      data-muted={muted || undefined}
    >
      {prefix}
      {firstEdit ? (
        <TitleEditor
          task={task}
          onTitleSave={onTitleSave}
          label={label}
          reveal={reveal}
          cellRef={cellRef}
          firstKey={firstEdit.key}
        />
      ) : (
        <CellButton
          cell="name"
          variant="primary"
          className="title-cell-text"
          ref={cellRef}
          aria-label={`${label}. Press Enter to edit.`}
          {...reveal.triggerProps}
          onClick={(event) => {
            if (reveal.consumeClick(event)) return;
            event.stopPropagation();
            setFirstEdit({});
          }}
          onKeyDown={(event) => {
            if (event.key === 'F2' || event.key === 'Enter') {
              event.preventDefault();
              setFirstEdit({});
            } else if (isPrintableKey(event)) {
              event.preventDefault();
              setFirstEdit({ key: event.key });
            }
          }}
        >
          <span className="title-cell-words">{task.title}</span>
        </CellButton>
      )}
      {suffix}
      {reveal.at && <TitleReveal at={reveal.at} title={task.title} cellRef={cellRef} onHide={reveal.hide} />}
    </div>
  );
}
