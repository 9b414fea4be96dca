import { useEffect, useId, useRef, useState } from 'react';
import { announce } from '../../shell/notices/announce';
import { Autocomplete } from '../../workspace/pickers';

export interface PickerEntry {
  id: string;
  label: string;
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

/** The shared combobox over one kind of entry; Enter takes the highlighted entry or the typed text. */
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
  const inputRef = useRef<HTMLInputElement>(null);
  const listId = useId();
  const entries = entriesFor(text);
  const trimmed = text.trim();
  const createLabel = trimmed !== '' && createLabelFor ? createLabelFor(trimmed, entries) : null;

  useEffect(() => {
    if (autoFocus) inputRef.current?.focus();
  }, [autoFocus]);

  // Spoken when the number of matches changes, not on every keystroke that keeps it.
  const announcedCount = useRef(0);
  useEffect(() => {
    if (text === '') return;
    if (entries.length > 0 && entries.length !== announcedCount.current) announce(countText(entries.length));
    announcedCount.current = entries.length;
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [text, entries.length]);

  const confirm = (entry: PickerEntry | null) => {
    setText('');
    onConfirm(trimmed, entry);
  };

  return (
    <Autocomplete
      ref={inputRef}
      listId={listId}
      value={text}
      onChange={setText}
      placeholder={placeholder}
      ariaLabel={ariaLabel ?? placeholder}
      options={entries.map((entry) => (entry.warning ? { id: entry.id, label: entry.label, hint: '⚠', data: { broken: 'true' } } : entry))}
      createOption={createLabel === null ? null : { label: createLabel, onSelect: () => confirm(null) }}
      onSelect={(id) => confirm(entries.find((entry) => entry.id === id) ?? null)}
      // A typed name that is exactly an entry's name picks that entry, as if it were highlighted.
      onEnterFreetext={() => confirm(entries.find((entry) => entry.label.toLowerCase() === trimmed.toLowerCase()) ?? null)}
      onDismiss={() => {
        setText('');
        onDismiss();
      }}
    />
  );
}
