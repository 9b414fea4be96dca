import { useEffect, useId, useRef, useState, type KeyboardEvent } from 'react';
import { announce } from '../../shell/notices/announce';

export interface PickerEntry {
  id: string;
  label: string;
  /** A colour shown as the entry's left border. */
  color?: string | null;
  /** Marks the entry (a saved view with broken references). */
  warning?: boolean;
}

export interface PickerComboboxProps {
  placeholder: string;
  /** The entries for the typed text, already filtered. */
  entriesFor: (text: string) => readonly PickerEntry[];
  /** The create entry's label for the trimmed text, or null when none is offered. */
  createLabelFor?: (trimmed: string, entries: readonly PickerEntry[]) => string | null;
  /** How a non-zero count of suggestions is announced. */
  countText: (count: number) => string;
  onConfirm: (text: string, entry: PickerEntry | null) => void;
  onDismiss: () => void;
  autoFocus?: boolean;
  initialText?: string;
  ariaLabel?: string;
}

/** A text field with a list of matching entries; Enter takes the highlighted entry or the typed text. */
export function PickerCombobox({
  placeholder,
  entriesFor,
  createLabelFor,
  countText,
  onConfirm,
  onDismiss,
  autoFocus = true,
  initialText = '',
  ariaLabel,
}: PickerComboboxProps) {
  const [text, setText] = useState(initialText);
  const [highlight, setHighlight] = useState(-1);
  const inputRef = useRef<HTMLInputElement>(null);
  const listId = useId();
  const entries = entriesFor(text);
  const trimmed = text.trim();
  const createLabel = trimmed !== '' && createLabelFor ? createLabelFor(trimmed, entries) : null;
  const rows = createLabel === null ? entries.length : entries.length + 1;

  useEffect(() => {
    if (autoFocus) inputRef.current?.focus();
  }, [autoFocus]);

  useEffect(() => {
    if (text !== '' && entries.length > 0) announce(countText(entries.length));
    // Announce once per typed text, not on every render.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [text, entries.length]);

  const choose = (index: number) => {
    const entry = entries[index];
    setText('');
    if (entry) onConfirm(trimmed, entry);
    else onConfirm(trimmed, null);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    switch (event.key) {
      case 'ArrowDown':
        event.preventDefault();
        setHighlight((index) => Math.min(rows - 1, index + 1));
        break;
      case 'ArrowUp':
        event.preventDefault();
        setHighlight((index) => Math.max(-1, index - 1));
        break;
      case 'Enter':
        event.preventDefault();
        if (highlight >= 0 && highlight < rows) choose(highlight);
        else {
          setText('');
          onConfirm(trimmed, null);
        }
        break;
      case 'Escape':
        event.preventDefault();
        event.stopPropagation();
        setText('');
        onDismiss();
        break;
    }
  };

  return (
    <div className="filter-picker" data-slot="filter-picker">
      <input
        ref={inputRef}
        type="text"
        role="combobox"
        className="kit-input"
        placeholder={placeholder}
        aria-label={ariaLabel ?? placeholder}
        aria-expanded={rows > 0}
        aria-controls={listId}
        aria-autocomplete="list"
        aria-activedescendant={highlight >= 0 ? `${listId}-${highlight}` : undefined}
        value={text}
        onChange={(event) => {
          setText(event.target.value);
          setHighlight(-1);
        }}
        onKeyDown={onKeyDown}
      />
      <ul id={listId} role="listbox" aria-label={`${ariaLabel ?? placeholder} suggestions`} className="filter-picker-list">
        {entries.map((entry, index) => (
          <li
            key={entry.id}
            id={`${listId}-${index}`}
            role="option"
            aria-selected={index === highlight}
            data-highlighted={index === highlight || undefined}
            data-warning={entry.warning || undefined}
            className="filter-picker-option"
            style={entry.color ? { borderLeftColor: entry.color } : undefined}
            onMouseDown={(event) => event.preventDefault()}
            onClick={() => choose(index)}
          >
            {entry.label}
            {entry.warning && (
              <span className="filter-picker-warning" aria-hidden="true">
                {' '}
                ⚠
              </span>
            )}
          </li>
        ))}
        {createLabel !== null && (
          <li
            id={`${listId}-${entries.length}`}
            role="option"
            aria-selected={highlight === entries.length}
            data-highlighted={highlight === entries.length || undefined}
            className="filter-picker-option"
            onMouseDown={(event) => event.preventDefault()}
            onClick={() => choose(entries.length)}
          >
            {createLabel}
          </li>
        )}
      </ul>
    </div>
  );
}
