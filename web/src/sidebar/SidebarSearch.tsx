import { useCallback, useEffect, useId, useRef, useState, type KeyboardEvent } from 'react';
import { rebuildSearchIndex, searchFTS, type SearchHit, type SearchResults } from '../domain/search';
import { isSearchMissing, SEARCH_DEBOUNCE_MS, SEARCH_MIN_CHARS } from '../palette/palette-search';
import { isEditableRichText } from '../palette/key-targets';
import { navigateTo } from '../shell/navigation/navigation-store';
import { announce } from '../shell/notices/announce';
import { buildResultSnippet } from '../palette/result-snippet';

/** Projects, then tasks, then tags: the order the list shows them in. */
function orderedHits(results: SearchResults): SearchHit[] {
  return [...results.projects, ...results.tasks, ...results.tags];
}

function statusOf(hit: SearchHit): string | null {
  if (hit.type === 'tag') return null;
  const status = hit.extra.status;
  return status && status !== 'active' ? status : null;
}

function openHit(hit: SearchHit): void {
  if (hit.type === 'task') navigateTo('project', hit.extra.project_id);
  else if (hit.type === 'project') navigateTo('project', hit.id);
  else navigateTo('tag-filter', hit.id);
}

const HEADINGS: Readonly<Record<SearchHit['type'], string>> = { project: 'Projects', task: 'Tasks', tag: 'Tags' };

export interface SidebarSearchProps {
  /** Escape leaves the search: its popover closes and focus goes back to what opened it. */
  onLeave?: () => void;
}

export function SidebarSearch({ onLeave }: SidebarSearchProps = {}) {
  const [query, setQuery] = useState('');
  const [results, setResults] = useState<SearchResults | null>(null);
  const [open, setOpen] = useState(false);
  const [selected, setSelected] = useState(-1);
  const [includeInvisible, setIncludeInvisible] = useState(false);
  const rebuilt = useRef(false);
  const rootRef = useRef<HTMLDivElement>(null);
  const inputRef = useRef<HTMLInputElement>(null);
  const listId = useId();

  // It is drawn when the user opens it, so typing goes straight into the box.
  useEffect(() => inputRef.current?.focus(), []);

  const reset = useCallback(() => {
    setQuery('');
    setResults(null);
    setOpen(false);
    setSelected(-1);
    setIncludeInvisible(false);
    rebuilt.current = false;
  }, []);

  useEffect(() => {
    if (Array.from(query).length < SEARCH_MIN_CHARS) {
      setResults(null);
      setOpen(false);
      return;
    }
    let live = true;
    const timer = setTimeout(() => {
      searchFTS(query, { recallInvisible: includeInvisible }).then(
        (found) => {
          if (!live) return;
          setResults(found);
          setSelected(-1);
          setOpen(true);
          announce(`${found.tasks.length + found.projects.length + found.tags.length} results`, 'polite');
        },
        (error: unknown) => {
          if (!isSearchMissing(error)) console.error('sidebar search failed:', error);
          if (live) setOpen(false);
        },
      );
    }, SEARCH_DEBOUNCE_MS);
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [query, includeInvisible]);

  // A press outside resets the search.
  useEffect(() => {
    const onPress = (event: MouseEvent) => {
      if (event.target instanceof Node && rootRef.current?.contains(event.target)) return;
      if (rootRef.current?.contains(document.activeElement)) reset();
    };
    document.addEventListener('mousedown', onPress);
    return () => document.removeEventListener('mousedown', onPress);
  }, [reset]);

  // Ctrl+K also lands here while the box is shown; the palette takes focus a moment later.
  useEffect(() => {
    const onKey = (event: globalThis.KeyboardEvent) => {
      if ((event.ctrlKey || event.metaKey) && !event.shiftKey && event.key.toLowerCase() === 'k' && !isEditableRichText(event.target)) {
        inputRef.current?.focus();
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  const hits = results ? orderedHits(results) : [];

  const choose = (hit: SearchHit) => {
    openHit(hit);
    reset();
  };

  const onFocus = () => {
    if (!rebuilt.current) {
      rebuilt.current = true;
      rebuildSearchIndex().catch((error: unknown) => console.warn('search index rebuild failed:', error));
    }
    if (Array.from(query).length >= SEARCH_MIN_CHARS && results) setOpen(true);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Escape') {
      reset();
      // Without its own close, the key goes on to the popover holding the box, which closes.
      if (onLeave) {
        event.preventDefault();
        onLeave();
      }
      return;
    }
    if (!open) return;
    const down = event.key === 'ArrowDown' || (event.key === 'Tab' && !event.shiftKey);
    const up = event.key === 'ArrowUp' || (event.key === 'Tab' && event.shiftKey);
    if (down) {
      if (selected + 1 >= hits.length) {
        reset();
        if (event.key === 'ArrowDown') event.preventDefault();
        return;
      }
      event.preventDefault();
      setSelected(selected + 1);
    } else if (up) {
      event.preventDefault();
      setSelected(Math.max(-1, selected - 1));
    } else if (event.key === 'Enter') {
      const hit = hits[selected];
      if (!hit) return;
      event.preventDefault();
      choose(hit);
    }
  };

  const optionId = (index: number) => `${listId}-option-${index}`;

  return (
    <div
      ref={rootRef}
      className="sidebar-search"
      data-slot="sidebar-search"
      onBlur={(event) => {
        const to = event.relatedTarget;
        if (!(to instanceof Node && event.currentTarget.contains(to))) reset();
      }}
    >
      <input
        ref={inputRef}
        type="text"
        className="kit-input sidebar-search-input"
        placeholder="Search..."
        aria-label="Search tasks, projects, tags"
        role="combobox"
        aria-expanded={open}
        aria-controls={listId}
        aria-autocomplete="list"
        aria-activedescendant={open && selected >= 0 ? optionId(selected) : undefined}
        value={query}
        onChange={(event) => setQuery(event.target.value)}
        onFocus={onFocus}
        onKeyDown={onKeyDown}
      />
      {open && results && (
        <div className="sidebar-search-results" data-slot="sidebar-search-results">
          <ul id={listId} role="listbox" aria-label="Search results" className="sidebar-search-list">
            {hits.length === 0 && <li className="sidebar-empty">No results found.</li>}
            {hits.map((hit, index) => {
              const heading = index === 0 || hits[index - 1]?.type !== hit.type ? HEADINGS[hit.type] : null;
              const snippet = hit.type === 'tag' ? null : buildResultSnippet(hit);
              const status = statusOf(hit);
              return (
                <li key={`${hit.type}:${hit.id}`} role="presentation">
                  {heading && (
                    <div role="presentation" className="sidebar-search-heading">
                      {heading}
                    </div>
                  )}
                  <div
                    id={optionId(index)}
                    role="option"
                    aria-selected={index === selected}
                    className="sidebar-search-option"
                    onMouseDown={(event) => event.preventDefault()}
                    onClick={() => choose(hit)}
                  >
                    <span className="sidebar-search-title">{hit.title}</span>
                    {hit.type === 'task' && <span className="sidebar-search-meta">{hit.extra.projectName}</span>}
                    {snippet && (
                      <span className="sidebar-search-snippet">
                        {snippet.label}: {snippet.text}
                      </span>
                    )}
                    {status && <span className="sidebar-badge">{status}</span>}
                  </div>
                </li>
              );
            })}
          </ul>
          {!includeInvisible && (
            <button type="button" className="sidebar-search-invisible" onClick={() => setIncludeInvisible(true)}>
              Include invisible projects
            </button>
          )}
        </div>
      )}
    </div>
  );
}
