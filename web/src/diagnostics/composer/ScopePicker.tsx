import { useEffect, useId, useRef, useState, type KeyboardEvent } from 'react';
import { arrowStep } from '../../shell/kit/list-keys';
import { SelectMenu } from '../../shell/kit/SelectMenu';
import type { ReportReaders, SearchResults } from '../report-data';
import { scopeModeLabel, type PickedEntity, type ScopeMode } from './composer-format';

export interface ScopePickerProps {
  search: ReportReaders['searchTasksAndProjects'];
  modes: ScopeMode[];
  mode: ScopeMode;
  picked: PickedEntity | null;
  onChoose: (mode: ScopeMode, picked: PickedEntity | null) => void;
}

const SEARCH_FOCUS_DELAY_MS = 30;
const NO_RESULTS: SearchResults = { tasks: [], projects: [] };

/** Which task or project the report is about. */
export function ScopePicker({ search, modes, mode, picked, onChoose }: ScopePickerProps) {
  const [query, setQuery] = useState('');
  const [results, setResults] = useState<SearchResults>(NO_RESULTS);
  const [active, setActive] = useState(-1);
  const searchRef = useRef<HTMLInputElement>(null);
  const searchId = useId();
  const listId = useId();
  const label = scopeModeLabel(mode, picked?.title);

  useEffect(() => {
    if (mode !== 'explicit') return;
    const timer = setTimeout(() => searchRef.current?.focus(), SEARCH_FOCUS_DELAY_MS);
    return () => clearTimeout(timer);
  }, [mode]);

  useEffect(() => {
    if (mode !== 'explicit' || query.trim() === '') {
      setResults(NO_RESULTS);
      return;
    }
    let live = true;
    search(query).then(
      (found) => {
        if (!live) return;
        setResults(found);
        setActive(-1);
      },
      () => live && setResults(NO_RESULTS),
    );
    return () => {
      live = false;
    };
  }, [search, mode, query]);

  const pick = (entity: PickedEntity) => {
    setQuery('');
    setResults(NO_RESULTS);
    onChoose('explicit', entity);
  };

  const groups = [
    { title: 'Tasks', hint: 'Task', kind: 'task' as const, items: results.tasks },
    { title: 'Projects', hint: 'Project', kind: 'project' as const, items: results.projects },
  ].filter((group) => group.items.length > 0);
  // The options in the order they are shown, for the arrow keys.
  const options = groups.flatMap((group) => group.items.map((item) => ({ id: item.id, kind: group.kind, title: item.title })));
  const optionId = (index: number) => `${listId}-option-${index}`;

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    const next = arrowStep(event.key, active, options.length);
    if (next !== null) {
      event.preventDefault();
      setActive(next);
    } else if (event.key === 'Enter') {
      const option = options[active];
      if (!option) return;
      event.preventDefault();
      pick(option);
    }
  };

  return (
    <div className="scope-picker">
      <SelectMenu
        value={mode}
        ariaLabel={`Report is about: ${label}`}
        options={modes.map((value) => ({ value, label: scopeModeLabel(value, value === mode ? picked?.title : null) }))}
        onChange={(value) => onChoose(value, value === 'explicit' ? picked : null)}
      />
      {mode === 'explicit' && (
        <div className="scope-search">
          <label htmlFor={searchId} className="visually-hidden">
            Search tasks and projects
          </label>
          <input
            id={searchId}
            ref={searchRef}
            className="kit-input"
            type="search"
            role="combobox"
            aria-expanded={options.length > 0}
            aria-controls={listId}
            aria-autocomplete="list"
            aria-activedescendant={active >= 0 && active < options.length ? optionId(active) : undefined}
            placeholder="Search tasks and projects…"
            value={query}
            onChange={(event) => setQuery(event.target.value)}
            onKeyDown={onKeyDown}
          />
          <div id={listId} role="listbox" aria-label="Search results" className="scope-listbox">
            {groups.map((group) => (
              <div key={group.kind} role="group" aria-label={group.title} className="scope-results">
                <span className="composer-note" aria-hidden="true">
                  {group.title}
                </span>
                {group.items.map((item) => {
                  const index = options.findIndex((option) => option.id === item.id && option.kind === group.kind);
                  return (
                    <div
                      key={item.id}
                      id={optionId(index)}
                      role="option"
                      aria-selected={index === active}
                      className="scope-result"
                      data-active={index === active || undefined}
                      // The lookup keeps the focus while a pointer picks.
                      onMouseDown={(event) => event.preventDefault()}
                      onClick={() => pick({ id: item.id, kind: group.kind, title: item.title })}
                    >
                      <span>{item.title}</span>
                      <span className="composer-note">{group.hint}</span>
                    </div>
                  );
                })}
              </div>
            ))}
          </div>
          {picked && (
            <p className="composer-note">
              Attaching: {picked.title} ({picked.kind})
            </p>
          )}
        </div>
      )}
    </div>
  );
}
