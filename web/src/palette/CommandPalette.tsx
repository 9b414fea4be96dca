import { Command, defaultFilter } from 'cmdk';
import { useEffect, useRef, useState, type FocusEvent, type KeyboardEvent } from 'react';
import { rebuildSearchIndex, type ProjectSearchHit, type TaskSearchHit } from '../domain/search';
import { Dialog, DialogContent, DialogTitle } from '../shell/kit/Dialog';
import { navigateTo } from '../shell/navigation/navigation-store';
import { buildResultSnippet } from './result-snippet';
import { getAvailableCommands, type PaletteCommand, type PaletteGroup } from './command-registry';
import { searchForPalette, SEARCH_DEBOUNCE_MS, SEARCH_MIN_CHARS, type PaletteSearchResults } from './palette-search';
import './palette.css';

const GROUPS: ReadonlyArray<readonly [PaletteGroup, string]> = [
  ['navigation', 'Navigation'],
  ['actions', 'Actions'],
  ['settings', 'Settings'],
];

const SEARCH_VALUE_PREFIX = 'search:';
export const FOCUS_DELAY_MS = 50;

/** Commands are ranked by the fuzzy score of label and keywords; search results always pass. */
function paletteFilter(value: string, search: string, keywords?: string[]): number {
  if (value.startsWith(SEARCH_VALUE_PREFIX)) return 1;
  return defaultFilter(value, search, keywords);
}

function KeyCaps({ keys }: { keys: readonly string[] }) {
  return (
    <span className="palette-keys">
      {keys.map((key) => (
        <kbd key={key}>{key}</kbd>
      ))}
    </span>
  );
}

function SearchRow({ hit, onChoose }: { hit: ProjectSearchHit | TaskSearchHit; onChoose: () => void }) {
  const snippet = buildResultSnippet(hit);
  const tag = hit.type === 'project' ? 'Project' : 'Task';
  return (
    <Command.Item value={`${SEARCH_VALUE_PREFIX}${hit.type}:${hit.id}`} onSelect={onChoose} className="palette-item">
      <span className="palette-tag">{tag}</span>
      <span className="palette-result">
        <span className="palette-label">{hit.title}</span>
        {snippet && <span className="palette-snippet">{snippet.text}</span>}
      </span>
    </Command.Item>
  );
}

export interface CommandPaletteProps {
  open: boolean;
  onOpenChange(open: boolean): void;
}

export function CommandPalette({ open, onOpenChange }: CommandPaletteProps) {
  const [query, setQuery] = useState('');
  const [results, setResults] = useState<PaletteSearchResults | null>(null);
  const [commands, setCommands] = useState<PaletteCommand[]>([]);
  const inputRef = useRef<HTMLInputElement>(null);

  useEffect(() => {
    if (!open) {
      setQuery('');
      setResults(null);
      return;
    }
    setCommands(getAvailableCommands());
    rebuildSearchIndex().catch((error: unknown) => console.warn('search index rebuild failed:', error));
    const timer = setTimeout(() => inputRef.current?.focus(), FOCUS_DELAY_MS);
    return () => clearTimeout(timer);
  }, [open]);

  useEffect(() => {
    if (!open || Array.from(query).length < SEARCH_MIN_CHARS) {
      setResults(null);
      return;
    }
    let live = true;
    const timer = setTimeout(() => {
      void searchForPalette(query).then((found) => live && setResults(found));
    }, SEARCH_DEBOUNCE_MS);
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [open, query]);

  const close = () => onOpenChange(false);
  const choose = (run: () => void) => {
    close();
    run();
  };

  // Tab and Shift+Tab move the selection as the arrows do.
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key !== 'Tab') return;
    event.preventDefault();
    const key = event.shiftKey ? 'ArrowUp' : 'ArrowDown';
    inputRef.current?.dispatchEvent(new globalThis.KeyboardEvent('keydown', { key, bubbles: true }));
  };

  const onBlur = (event: FocusEvent<HTMLDivElement>) => {
    const to = event.relatedTarget;
    if (to instanceof Node && !event.currentTarget.contains(to)) close();
  };

  const hasSearch = results !== null && results.projects.length + results.tasks.length > 0;

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent
        aria-label="Command palette"
        aria-describedby={undefined}
        showCloseButton={false}
        className="palette-dialog"
        overlayClassName="palette-overlay"
        data-slot="command-palette"
        onOpenAutoFocus={(event) => event.preventDefault()}
        onBlur={onBlur}
      >
        <DialogTitle className="visually-hidden">Command palette</DialogTitle>
        <Command label="Command palette" filter={paletteFilter} onKeyDown={onKeyDown}>
          <div className="palette-input-row">
            <Command.Input
              ref={inputRef}
              value={query}
              onValueChange={setQuery}
              placeholder="Type a command or search..."
              className="palette-input"
            />
            <kbd className="palette-esc">Esc</kbd>
          </div>
          <Command.List className="palette-list" label="Command palette">
            <Command.Empty className="palette-empty">No results found.</Command.Empty>
            {GROUPS.map(([group, heading]) => {
              const inGroup = commands.filter((command) => command.group === group);
              if (inGroup.length === 0) return null;
              return (
                <Command.Group key={group} heading={heading} className="palette-group">
                  {inGroup.map((command) => (
                    <Command.Item
                      key={command.id}
                      value={command.label}
                      keywords={command.keywords ? [...command.keywords] : undefined}
                      onSelect={() => choose(command.action)}
                      className="palette-item"
                    >
                      <span className="palette-label">{command.label}</span>
                      <KeyCaps keys={command.shortcut} />
                    </Command.Item>
                  ))}
                </Command.Group>
              );
            })}
            {hasSearch && results && (
              <Command.Group heading="Search" className="palette-group">
                {results.projects.map((hit) => (
                  <SearchRow key={hit.id} hit={hit} onChoose={() => choose(() => navigateTo('project', hit.id))} />
                ))}
                {results.tasks.map((hit) => (
                  <SearchRow
                    key={hit.id}
                    hit={hit}
                    onChoose={() => choose(() => navigateTo('project', hit.extra.project_id))}
                  />
                ))}
              </Command.Group>
            )}
          </Command.List>
        </Command>
      </DialogContent>
    </Dialog>
  );
}
