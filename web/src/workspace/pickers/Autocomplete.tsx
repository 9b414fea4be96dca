import { forwardRef, useState, type KeyboardEvent, type ReactNode } from 'react';
import './pickers.css';

export interface AutocompleteOption {
  id: string;
  label: string;
  /** Small muted text after the label. */
  hint?: string;
  /** Group heading; a heading line precedes the first option of each new section. */
  section?: string;
  disabled?: boolean;
  className?: string;
  /** Marks written onto the option as data-* attributes. */
  data?: Readonly<Record<string, string>>;
}

export interface AutocompleteCreateOption {
  label: string;
  onSelect: () => void;
}

export interface AutocompleteProps {
  value: string;
  onChange: (value: string) => void;
  options: readonly AutocompleteOption[];
  onSelect: (id: string, label: string) => void;
  onDismiss?: () => void;
  createOption?: AutocompleteCreateOption | null;
  listId: string;
  size?: 'sm' | 'xs';
  placeholder?: string;
  className?: string;
  chrome?: 'default' | 'borderless';
  onSelectDisabled?: (id: string) => void;
  onEnterFreetext?: (text: string) => void;
  onBlur?: (text: string) => void;
  emptyStateMessage?: string;
  ariaLabel?: string;
}

export const optionId = (listId: string, index: number) => `${listId}-option-${index}`;

function dataMarks(data: AutocompleteOption['data']): Record<string, string> {
  const marks: Record<string, string> = {};
  for (const [key, value] of Object.entries(data ?? {})) marks[`data-${key}`] = value;
  return marks;
}

/** A text input with a list of options under it; the keys that steer the list stay inside it. */
export const Autocomplete = forwardRef<HTMLInputElement, AutocompleteProps>(function Autocomplete(
  {
    value,
    onChange,
    options,
    onSelect,
    onDismiss,
    createOption,
    listId,
    size = 'sm',
    placeholder,
    className,
    chrome = 'default',
    onSelectDisabled,
    onEnterFreetext,
    onBlur,
    emptyStateMessage,
    ariaLabel,
  },
  ref,
) {
  const [active, setActive] = useState(-1);
  const create = createOption && options.length === 0 ? createOption : null;
  const count = options.length + (create ? 1 : 0);
  const showEmpty = count === 0 && Boolean(emptyStateMessage);
  const listShown = count > 0 || showEmpty;
  const activeIndex = Math.min(active, count - 1);

  const choose = (index: number) => {
    const option = options[index];
    if (option) {
      if (option.disabled) onSelectDisabled?.(option.id);
      else onSelect(option.id, option.label);
    } else if (create && index === options.length) {
      create.onSelect();
    }
    setActive(-1);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    switch (event.key) {
      case 'ArrowDown':
        setActive(Math.min(activeIndex + 1, count - 1));
        break;
      case 'ArrowUp':
        setActive(Math.max(activeIndex - 1, -1));
        break;
      case 'Enter':
        if (activeIndex >= 0) choose(activeIndex);
        else onEnterFreetext?.(value);
        break;
      case 'Escape':
        onDismiss?.();
        break;
      default:
        return;
    }
    event.preventDefault();
    event.stopPropagation();
  };

  const rows: ReactNode[] = [];
  let section: string | undefined;
  options.forEach((option, index) => {
    if (option.section && option.section !== section) {
      rows.push(
        <li key={`section-${option.section}-${index}`} role="presentation" className="picker-section-heading">
          {option.section}
        </li>,
      );
    }
    section = option.section;
    rows.push(
      <li
        key={option.id}
        id={optionId(listId, index)}
        role="option"
        aria-selected={index === activeIndex}
        aria-disabled={option.disabled || undefined}
        data-active={index === activeIndex || undefined}
        className={option.className ? `picker-option ${option.className}` : 'picker-option'}
        {...dataMarks(option.data)}
        onMouseDown={(event) => {
          // Chosen on the press, so the input never loses focus.
          event.preventDefault();
          choose(index);
        }}
      >
        <span className="picker-option-label">{option.label}</span>
        {option.hint && <span className="picker-option-hint">{option.hint}</span>}
      </li>,
    );
  });
  if (create) {
    const index = options.length;
    rows.push(
      <li
        key="create"
        id={optionId(listId, index)}
        role="option"
        aria-selected={index === activeIndex}
        data-active={index === activeIndex || undefined}
        data-create="true"
        className="picker-option picker-create-option"
        onMouseDown={(event) => {
          event.preventDefault();
          choose(index);
        }}
      >
        {create.label}
      </li>,
    );
  }

  const classes = ['picker-autocomplete', className].filter(Boolean).join(' ');
  return (
    <div className={classes} data-size={size} data-chrome={chrome}>
      <input
        ref={ref}
        type="text"
        role="combobox"
        className="kit-input picker-autocomplete-input"
        aria-label={ariaLabel ?? placeholder}
        aria-autocomplete="list"
        aria-expanded={listShown}
        aria-controls={listShown ? listId : undefined}
        aria-activedescendant={activeIndex >= 0 ? optionId(listId, activeIndex) : undefined}
        placeholder={placeholder}
        value={value}
        autoComplete="off"
        onChange={(event) => {
          setActive(-1);
          onChange(event.target.value);
        }}
        onKeyDown={onKeyDown}
        onBlur={() => onBlur?.(value)}
      />
      {listShown && (
        <ul id={listId} role="listbox" aria-label={ariaLabel ?? placeholder} className="picker-autocomplete-list">
          {rows}
          {showEmpty && (
            <li role="presentation" className="picker-empty-state">
              {emptyStateMessage}
            </li>
          )}
        </ul>
      )}
    </div>
  );
});
