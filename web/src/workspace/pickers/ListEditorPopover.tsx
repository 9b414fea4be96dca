import { useEffect, useLayoutEffect, useRef, useState, type CSSProperties, type FocusEvent, type KeyboardEvent, type ReactNode } from 'react';
import './pickers.css';
import { useLayoutMode } from '../../shell/layout/layout-mode';
import {
  activeSuggestion,
  commitEntry,
  editorSuggestions,
  placeUnderAnchor,
  type ListEditorEntry,
  type ListEditorItem,
  type ListEditorSuggestion,
} from './list-editor-rules';

export interface ListEditorPopoverProps {
  open: boolean;
  anchor?: HTMLElement | null;
  items: readonly ListEditorItem[];
  onAdd: (entry: ListEditorEntry) => void;
  onRemove: (item: ListEditorItem) => void;
  autocompleteSource: readonly ListEditorSuggestion[];
  allowFreeText?: boolean;
  placeholder?: string;
  onClose?: () => void;
  disabledIds?: ReadonlySet<string> | readonly string[];
  renderItemLabel?: (item: ListEditorItem) => ReactNode;
  renderOption?: (suggestion: ListEditorSuggestion) => ReactNode;
  /** An error text shown above the input. */
  message?: string | null;
  /** The name of an item's remove button. */
  itemAriaLabel?: (item: ListEditorItem) => string;
  /** Inside another popover: no frame of its own, no closing on outside presses. */
  inline?: boolean;
  onSearch?: (text: string) => void;
  testId?: string;
}

const asSet = (ids: ListEditorPopoverProps['disabledIds']): ReadonlySet<string> =>
  ids instanceof Set ? ids : new Set(ids ?? []);

function usePlacement(open: boolean, inline: boolean, anchor: HTMLElement | null | undefined): CSSProperties | undefined {
  const compact = useLayoutMode() === 'compact';
  const [style, setStyle] = useState<CSSProperties | undefined>(undefined);
  useLayoutEffect(() => {
    if (!open || inline) return;
    if (compact) {
      setStyle({ position: 'fixed', top: '20%', left: 8, right: 8 });
      return;
    }
    if (!anchor) {
      setStyle({ position: 'absolute', top: '100%', right: 0 });
      return;
    }
    const place = () => {
      const box = anchor.getBoundingClientRect();
      setStyle({ position: 'fixed', ...placeUnderAnchor(box, window.innerWidth) });
    };
    place();
    window.addEventListener('resize', place);
    window.addEventListener('scroll', place, true);
    return () => {
      window.removeEventListener('resize', place);
      window.removeEventListener('scroll', place, true);
    };
  }, [open, inline, anchor, compact]);
  return style;
}

/** Chosen items with remove buttons, and an input that adds from suggestions or as free text. */
export function ListEditorPopover({
  open,
  anchor,
  items,
  onAdd,
  onRemove,
  autocompleteSource,
  allowFreeText = false,
  placeholder = 'Add...',
  onClose,
  disabledIds,
  renderItemLabel,
  renderOption,
  message,
  itemAriaLabel,
  inline = false,
  onSearch,
  testId,
}: ListEditorPopoverProps) {
  const [text, setText] = useState('');
  const rootRef = useRef<HTMLDivElement>(null);
  const inputRef = useRef<HTMLInputElement>(null);
  const escaping = useRef(false);
  const placement = usePlacement(open, inline, anchor);
  const disabled = asSet(disabledIds);
  const suggestions = editorSuggestions(autocompleteSource, items, text);
  const active = activeSuggestion(suggestions, text, disabled);

  useEffect(() => {
    if (!open) return;
    escaping.current = false;
    inputRef.current?.focus();
  }, [open]);

  useEffect(() => {
    if (!open || inline) return;
    const onPress = (event: MouseEvent) => {
      const target = event.target instanceof Node ? event.target : null;
      if (!target || rootRef.current?.contains(target) || anchor?.contains(target)) return;
      onClose?.();
    };
    document.addEventListener('mousedown', onPress);
    return () => document.removeEventListener('mousedown', onPress);
  }, [open, inline, anchor, onClose]);

  if (!open) return null;

  const changeText = (next: string) => {
    setText(next);
    onSearch?.(next);
  };

  const add = (entry: ListEditorEntry) => {
    onAdd(entry);
    changeText('');
  };

  const commit = () => {
    const entry = commitEntry({ text, suggestions, source: autocompleteSource, disabledIds: disabled, allowFreeText });
    if (entry !== null) add(entry);
    else if (text !== '') changeText('');
  };

  const enabledOptions = () =>
    Array.from(rootRef.current?.querySelectorAll<HTMLElement>('[role="option"]:not([aria-disabled="true"])') ?? []);

  const onInputKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    switch (event.key) {
      case 'Escape':
        escaping.current = true;
        onClose?.();
        break;
      case 'ArrowDown':
        enabledOptions()[0]?.focus();
        break;
      case 'ArrowUp':
        break;
      case 'Enter':
        commit();
        break;
      default:
        return;
    }
    event.preventDefault();
    event.stopPropagation();
  };

  const onOptionKeyDown = (event: KeyboardEvent<HTMLLIElement>, suggestion: ListEditorSuggestion) => {
    const options = enabledOptions();
    const at = options.indexOf(event.currentTarget);
    switch (event.key) {
      case 'Enter':
      case ' ':
        if (!disabled.has(suggestion.id)) {
          add(suggestion);
          inputRef.current?.focus();
        }
        break;
      case 'ArrowDown':
        options[Math.min(at + 1, options.length - 1)]?.focus();
        break;
      case 'ArrowUp':
        if (at <= 0) inputRef.current?.focus();
        else options[at - 1]?.focus();
        break;
      case 'Escape':
        escaping.current = true;
        onClose?.();
        break;
      default:
        return;
    }
    event.preventDefault();
    event.stopPropagation();
  };

  const onBlur = (event: FocusEvent<HTMLDivElement>) => {
    const next = event.relatedTarget;
    if (next instanceof Node && rootRef.current?.contains(next)) return;
    if (escaping.current) return;
    commit();
  };

  const rows: ReactNode[] = [];
  let section: string | undefined;
  for (const suggestion of suggestions) {
    if (suggestion.section && suggestion.section !== section) {
      rows.push(
        <li key={`section-${suggestion.section}`} role="presentation" className="picker-section-heading">
          {suggestion.section}
        </li>,
      );
    }
    section = suggestion.section;
    const isDisabled = disabled.has(suggestion.id);
    rows.push(
      <li
        key={suggestion.id}
        role="option"
        tabIndex={-1}
        aria-selected={active?.id === suggestion.id}
        aria-disabled={isDisabled || undefined}
        data-active={active?.id === suggestion.id || undefined}
        className="picker-option"
        onKeyDown={(event) => onOptionKeyDown(event, suggestion)}
        onMouseDown={(event) => {
          event.preventDefault();
          if (!isDisabled) add(suggestion);
        }}
      >
        {renderOption ? renderOption(suggestion) : suggestion.label}
      </li>,
    );
  }

  return (
    <div
      ref={rootRef}
      className={inline ? 'picker-list-editor' : 'picker-list-editor kit-popover-card'}
      data-inline={inline || undefined}
      data-testid={testId}
      style={placement}
      onBlur={onBlur}
    >
      {message && (
        <p className="picker-list-editor-message" role="alert">
          {message}
        </p>
      )}
      {items.length > 0 && (
        <ul className="picker-chosen-items">
          {items.map((item) => (
            <li key={item.id} className="picker-chosen-item">
              <span className="picker-chosen-label">{renderItemLabel ? renderItemLabel(item) : item.label}</span>
              <button
                type="button"
                className="picker-remove-button"
                aria-label={itemAriaLabel ? itemAriaLabel(item) : `Remove ${item.label}`}
                onClick={() => onRemove(item)}
              >
                ✕
              </button>
            </li>
          ))}
        </ul>
      )}
      <input
        ref={inputRef}
        type="text"
        className="kit-input picker-list-editor-input"
        aria-label={placeholder}
        placeholder={placeholder}
        value={text}
        autoComplete="off"
        onChange={(event) => changeText(event.target.value)}
        onKeyDown={onInputKeyDown}
      />
      {rows.length > 0 && (
        <ul role="listbox" aria-label="Suggestions" className="picker-suggestions">
          {rows}
        </ul>
      )}
    </div>
  );
}
