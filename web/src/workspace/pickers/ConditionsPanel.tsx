import { useEffect, useRef, useState } from 'react';
import {
  addTaskBlocker,
  addTextBlocker,
  getCircularBlockerIds,
  removeBlocker,
  setBreakdown,
  setWaitingFor,
  type BlockerWithTitle,
} from '../../domain/blockers';
import { searchFTS } from '../../domain/search';
import { undoStore } from '../../domain/undo-store';
import type { UndoEntry } from '../../data';
import { announce } from '../../shell/notices/announce';
import {
  BLOCKER_SEARCH_DELAY_MS,
  BLOCKER_SEARCH_MIN_LENGTH,
  BLOCKER_SUGGESTION_LIMIT,
  blockerLabel,
  presentConditions,
  switchLabel,
  type ConditionTask,
} from './conditions';
import { ListEditorPopover } from './ListEditorPopover';
import type { ListEditorEntry, ListEditorItem, ListEditorSuggestion } from './list-editor-rules';

export type ConditionRow = 'blocked' | 'waiting' | null;

export interface ConditionsPanelProps {
  task: ConditionTask;
  blockers: readonly BlockerWithTitle[];
  /** Reads the task's blockers again. */
  refreshBlockers: () => Promise<void>;
  /** Reloads the row after a write. */
  onReload: () => void;
  openRow: ConditionRow;
  onOpenRowChange: (row: ConditionRow) => void;
}

function ConditionSwitch({ label, on, onToggle }: { label: string; on: boolean; onToggle: () => void }) {
  return (
    <div className="picker-condition-row">
      <span className="picker-condition-label" aria-hidden="true">
        {label}
      </span>
      <button
        type="button"
        role="switch"
        aria-checked={on}
        aria-label={switchLabel(label, on)}
        data-state={on ? 'checked' : 'unchecked'}
        data-size="sm"
        className="kit-switch"
        onClick={onToggle}
      >
        <span className="kit-switch-track" aria-hidden="true">
          <span className="kit-switch-thumb" />
        </span>
      </button>
    </div>
  );
}

/** Offers the first tasks a search finds, 150 ms after the last keystroke. */
function useBlockerSearch(): [ListEditorSuggestion[], (text: string) => void] {
  const [found, setFound] = useState<ListEditorSuggestion[]>([]);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const latest = useRef(0);
  useEffect(() => () => {
    if (timer.current) clearTimeout(timer.current);
  }, []);
  const search = (text: string) => {
    if (timer.current) clearTimeout(timer.current);
    const turn = ++latest.current;
    const typed = text.trim();
    if (Array.from(typed).length < BLOCKER_SEARCH_MIN_LENGTH) {
      setFound([]);
      return;
    }
    timer.current = setTimeout(() => {
      void searchFTS(typed, { excludeRoutines: true })
        .then((results) => {
          // The list shows titles holding the text: the five come from those, not from every hit.
          const needle = typed.trim().toLowerCase();
          return results.tasks
            .filter((hit) => hit.title.toLowerCase().includes(needle))
            .slice(0, BLOCKER_SUGGESTION_LIMIT)
            .map((hit) => ({ id: hit.id, label: hit.title }));
        })
        .catch(() => [])
        .then((tasks) => {
          if (turn === latest.current) setFound(tasks);
        });
    }, BLOCKER_SEARCH_DELAY_MS);
  };
  return [found, search];
}

const push = (entry: UndoEntry | null, suppressToast = false) => {
  if (entry) undoStore.push(entry, suppressToast ? { suppressToast } : undefined);
};

/** Writes that fail leave the popover as it was; the next read shows what is stored. */
async function quietly(write: () => Promise<void>): Promise<void> {
  try {
    await write();
  } catch (error) {
    console.error('[conditions] change could not be saved:', error);
  }
}

export function ConditionsPanel({ task, blockers, refreshBlockers, onReload, openRow, onOpenRowChange }: ConditionsPanelProps) {
  const present = presentConditions(task, blockers.length);
  const blocked = present.includes('blocked');
  const waiting = present.includes('waiting');
  const breakdown = present.includes('needs breakdown');
  const [circular, setCircular] = useState<ReadonlySet<string>>(new Set());
  const [suggestions, search] = useBlockerSearch();
  const [waitingText, setWaitingText] = useState(task.waiting_for ?? '');
  const waitingInput = useRef<HTMLInputElement>(null);
  const editorShown = blocked || openRow === 'blocked';
  const waitingShown = waiting || openRow === 'waiting';

  useEffect(() => {
    if (!editorShown) return;
    let live = true;
    void getCircularBlockerIds(task.id)
      .then((ids) => live && setCircular(ids))
      // Without the circular set every task stays offered; the write itself refuses a cycle.
      .catch(() => {});
    return () => {
      live = false;
    };
  }, [editorShown, task.id, blockers.length]);

  // What the task waits for as last stored here, so Enter and the blur after it write once.
  const savedWaiting = useRef(task.waiting_for || null);
  useEffect(() => {
    savedWaiting.current = task.waiting_for || null;
    setWaitingText(task.waiting_for ?? '');
  }, [task.waiting_for]);

  useEffect(() => {
    if (openRow === 'waiting') waitingInput.current?.focus();
  }, [openRow]);

  const afterBlockerWrite = async () => {
    await refreshBlockers();
    onReload();
  };

  const toggleBlocked = () =>
    quietly(async () => {
      if (!blocked) {
        onOpenRowChange(openRow === 'blocked' ? null : 'blocked');
        return;
      }
      for (const blocker of blockers) push((await removeBlocker(blocker.id)).undoEntry, true);
      announce('Blocked condition cleared');
      await afterBlockerWrite();
    });

  const addBlocker = (entry: ListEditorEntry) =>
    quietly(async () => {
      if (typeof entry === 'string') {
        push((await addTextBlocker(task.id, entry)).undoEntry);
        announce(`Blocked: ${entry}`);
      } else {
        push((await addTaskBlocker(task.id, entry.id)).undoEntry);
        announce(`Blocked by: ${entry.label}`);
      }
      await afterBlockerWrite();
    });

  const dropBlocker = (item: ListEditorItem) =>
    quietly(async () => {
      push((await removeBlocker(item.id)).undoEntry);
      announce('Blocker removed');
      await afterBlockerWrite();
    });

  const toggleWaiting = () =>
    quietly(async () => {
      if (!waiting) {
        onOpenRowChange('waiting');
        return;
      }
      setWaitingText('');
      savedWaiting.current = null;
      push((await setWaitingFor(task.id, null)).undoEntry);
      announce('Waiting cleared');
      onReload();
    });

  const saveWaiting = () =>
    quietly(async () => {
      const text = waitingText.trim() === '' ? null : waitingText.trim();
      // Leaving the input without a change writes nothing.
      if (text === savedWaiting.current) return;
      savedWaiting.current = text;
      push((await setWaitingFor(task.id, text)).undoEntry);
      announce(text === null ? 'Waiting cleared' : `Waiting for: ${text}`);
      onReload();
    });

  const toggleBreakdown = () =>
    quietly(async () => {
      push((await setBreakdown(task.id, !breakdown)).undoEntry);
      announce(breakdown ? 'Cleared needs breakdown' : 'Marked as needs breakdown');
      onReload();
    });

  const items = blockers.map((b) => ({ id: b.id, label: blockerLabel(b), type: b.blocker_type }));
  const taskBlockerIds = new Set(items.filter((b) => b.type === 'task').map((b) => b.id));
  return (
    <div className="picker-panel picker-conditions" data-testid="conditions-panel">
      <ConditionSwitch label="Blocked" on={blocked} onToggle={() => void toggleBlocked()} />
      {editorShown && (
        <ListEditorPopover
          open
          inline
          items={items}
          autocompleteSource={suggestions}
          allowFreeText
          placeholder="Search tasks or type reason..."
          disabledIds={new Set([task.id, ...circular])}
          onSearch={search}
          onAdd={(entry) => void addBlocker(entry)}
          onRemove={(item) => void dropBlocker(item)}
          renderItemLabel={(item) => (
            <>
              {taskBlockerIds.has(item.id) && <span className="picker-blocker-mark">Task</span>}
              {item.label}
            </>
          )}
          testId="blocker-editor"
        />
      )}
      <ConditionSwitch label="Waiting for…" on={waiting} onToggle={() => void toggleWaiting()} />
      {waitingShown && (
        <input
          ref={waitingInput}
          type="text"
          className="kit-input"
          aria-label="Waiting for"
          placeholder="What is this waiting on?"
          value={waitingText}
          onChange={(event) => setWaitingText(event.target.value)}
          onKeyDown={(event) => {
            if (event.key !== 'Enter') return;
            event.preventDefault();
            event.stopPropagation();
            void saveWaiting();
          }}
          onBlur={() => void saveWaiting()}
        />
      )}
      <ConditionSwitch label="Needs breakdown" on={breakdown} onToggle={() => void toggleBreakdown()} />
    </div>
  );
}
