import { useEffect, useId, useRef, useState } from 'react';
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
  const searchRef = useRef<HTMLInputElement>(null);
  const searchId = useId();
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
      (found) => live && setResults(found),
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
            placeholder="Search tasks and projects…"
            value={query}
            onChange={(event) => setQuery(event.target.value)}
          />
          {groups.map((group) => (
            <div key={group.kind} role="group" aria-label={group.title} className="scope-results">
              <span className="composer-note">{group.title}</span>
              {group.items.map((item) => (
                <button
                  key={item.id}
                  type="button"
                  className="scope-result"
                  onClick={() => pick({ id: item.id, kind: group.kind, title: item.title })}
                >
                  <span>{item.title}</span>
                  <span className="composer-note">{group.hint}</span>
                </button>
              ))}
            </div>
          ))}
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
