import { useEffect, useId, useRef, useState, type KeyboardEvent, type RefObject } from 'react';
import { getAncestors } from '../../domain/task-tree';
import type { TaskSearchHit } from '../../domain/search';
import type { VisibleTask } from '../../domain/task-record';
import { DropdownItem } from '../../shell/kit/PopoverCard';
import { useEditFocusReturn } from '../../shell/kit/inline-edit';
import { TextInput } from '../../shell/kit/TextInput';
import type { ViewId } from '../../shell/navigation/views';
import { announce } from '../../shell/notices/announce';
import { DetailMenu } from '../detail/DetailMenu';
import { loadExcludedParentIds, searchParentCandidates } from './parent-search';
import { arrowStep } from '../../shell/kit/list-keys';

const SEARCH_DELAY_MS = 150;
const RELEASE_WAIT_MS = 500;

export interface ParentTaskEditorProps {
  taskId: string;
  projectId: string;
  parentTask: Pick<VisibleTask, 'id' | 'title'> | null;
  onReparent: (parentId: string | null) => void | Promise<void>;
  navigateTo: (view: ViewId, entityId: string) => void;
  removeFocusTarget: RefObject<HTMLElement | null>;
}

export function ParentTaskEditor({ taskId, projectId, parentTask, onReparent, navigateTo, removeFocusTarget }: ParentTaskEditorProps) {
  const [editing, setEditing] = useState(false);
  const actionsRef = useRef<HTMLDivElement>(null);
  const focusReturn = useEditFocusReturn(actionsRef);

  if (!parentTask && !editing) return null;

  const endEdit = (message: string) => {
    focusReturn.onLeave(() => setEditing(false), message);
  };

  if (editing) {
    return (
      <ParentSearch
        taskId={taskId}
        projectId={projectId}
        onChoose={(id) => {
          void onReparent(id);
          endEdit('Parent task updated');
        }}
        onCancel={() => endEdit('Parent search cancelled')}
      />
    );
  }

  return (
    <ParentTaskBreadcrumb
      taskId={taskId}
      parentTask={parentTask!}
      navigateTo={navigateTo}
      actionsRef={actionsRef}
      onChange={() => {
        setEditing(true);
        focusReturn.onEnter('Editing Parent task');
      }}
      onRemove={() => {
        void onReparent(null);
        removeFocusTarget.current?.focus();
        announce('Parent task removed');
      }}
    />
  );
}

function ParentTaskBreadcrumb({
  taskId,
  parentTask,
  navigateTo,
  actionsRef,
  onChange,
  onRemove,
}: {
  taskId: string;
  parentTask: Pick<VisibleTask, 'id' | 'title'>;
  navigateTo: (view: ViewId, entityId: string) => void;
  actionsRef: RefObject<HTMLDivElement | null>;
  onChange: () => void;
  onRemove: () => void;
}) {
  const [ancestors, setAncestors] = useState<{ id: string; title: string }[]>([]);
  useEffect(() => {
    let live = true;
    getAncestors(taskId).then(
      (rows) => live && setAncestors(rows),
      () => live && setAncestors([]),
    );
    return () => {
      live = false;
    };
  }, [taskId, parentTask.id]);
  const chain = ancestors.length > 0 ? ancestors : [{ id: parentTask.id, title: parentTask.title }];

  return (
    <div className="parent-task">
      <nav aria-label="Parent task chain" className="parent-task-chain">
        {chain.map((ancestor, index) => (
          <span key={ancestor.id} className="parent-task-link">
            {index > 0 && (
              <span aria-hidden="true" className="parent-task-separator">
                ›
              </span>
            )}
            <button type="button" className="detail-link-button" onClick={() => navigateTo('task', ancestor.id)}>
              {ancestor.title}
            </button>
          </span>
        ))}
      </nav>
      <div ref={actionsRef} tabIndex={-1} className="parent-task-actions">
        <DetailMenu label="Parent task actions" menuLabel="Parent task actions" triggerClassName="detail-icon-button" trigger="...">
          {(close) => (
            <>
              <DropdownItem
                onClick={() => {
                  close();
                  onChange();
                }}
              >
                Change
              </DropdownItem>
              <DropdownItem
                variant="destructive"
                onClick={() => {
                  close();
                  onRemove();
                }}
              >
                Remove
              </DropdownItem>
            </>
          )}
        </DetailMenu>
      </div>
    </div>
  );
}

function ParentSearch({
  taskId,
  projectId,
  onChoose,
  onCancel,
}: {
  taskId: string;
  projectId: string;
  onChoose: (id: string) => void;
  onCancel: () => void;
}) {
  const [text, setText] = useState('');
  const [results, setResults] = useState<TaskSearchHit[]>([]);
  const [active, setActive] = useState(-1);
  // Read once on entering: the task and its subtree never show as results.
  const [excluded] = useState(() => loadExcludedParentIds(taskId).catch(() => new Set([taskId])));
  const latestRequest = useRef(0);
  const rootRef = useRef<HTMLDivElement>(null);
  const listId = useId();
  const inputId = useId();
  const latest = useRef({ onCancel });
  latest.current = { onCancel };

  useEffect(() => {
    const request = ++latestRequest.current;
    if (Array.from(text).length < 2) {
      setResults([]);
      setActive(-1);
      return;
    }
    const timer = setTimeout(async () => {
      try {
        const found = await searchParentCandidates(text, projectId, await excluded);
        if (request !== latestRequest.current) return;
        setResults(found);
        setActive(-1);
        announce(`${found.length} results`);
      } catch {
        if (request === latestRequest.current) setResults([]);
      }
    }, SEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [text, projectId, excluded]);

  // A press outside ends the search once the button is released, so the release lands on nothing of ours.
  useEffect(() => {
    const onMouseDown = (event: MouseEvent) => {
      if (!(event.target instanceof Node) || rootRef.current?.contains(event.target)) return;
      let done = false;
      const finish = () => {
        if (done) return;
        done = true;
        document.removeEventListener('mouseup', finish);
        clearTimeout(timer);
        latest.current.onCancel();
      };
      const timer = setTimeout(finish, RELEASE_WAIT_MS);
      document.addEventListener('mouseup', finish);
    };
    document.addEventListener('mousedown', onMouseDown);
    return () => document.removeEventListener('mousedown', onMouseDown);
  }, []);

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      onCancel();
    } else if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      const next = arrowStep(event.key, active, results.length);
      if (next === null) return;
      event.preventDefault();
      setActive(next);
    } else if (event.key === 'Enter') {
      const chosen = results[active];
      if (!chosen) return;
      event.preventDefault();
      onChoose(chosen.id);
    }
  };

  return (
    <div ref={rootRef} className="parent-search">
      <label htmlFor={inputId} className="section-heading">
        Parent task
      </label>
      <TextInput
        id={inputId}
        autoFocus
        value={text}
        placeholder="Search tasks..."
        aria-label="Search for parent task"
        role="combobox"
        aria-expanded={results.length > 0}
        aria-controls={listId}
        aria-autocomplete="list"
        aria-activedescendant={active >= 0 ? `${listId}-${active}` : undefined}
        onChange={(event) => setText(event.target.value)}
        onKeyDown={onKeyDown}
      />
      <div id={listId} role="listbox" aria-label="Parent task search results" className="parent-search-results">
        {results.map((hit, index) => (
          <div
            key={hit.id}
            id={`${listId}-${index}`}
            role="option"
            aria-selected={index === active}
            className="parent-search-option"
            data-active={index === active || undefined}
            onMouseDown={(event) => event.preventDefault()}
            onClick={() => onChoose(hit.id)}
          >
            <span>{hit.title}</span>
            <small className="body">{hit.extra.projectName}</small>
          </div>
        ))}
      </div>
    </div>
  );
}
