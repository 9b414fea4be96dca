import { useEffect, useId, useRef, useState, type KeyboardEvent } from 'react';
import { ChevronDownIcon } from './icons';

export interface SelectOption<V extends string = string> {
  value: V;
  label: string;
  disabled?: boolean;
}

export interface SelectMenuProps<V extends string = string> {
  value: V;
  options: readonly SelectOption<V>[];
  onChange: (value: V) => void;
  ariaLabel: string;
  disabled?: boolean;
}

function initialHighlight(options: readonly SelectOption[], value: string): number {
  const chosen = options.findIndex((option) => option.value === value);
  if (chosen >= 0) return chosen;
  const firstEnabled = options.findIndex((option) => !option.disabled);
  return firstEnabled >= 0 ? firstEnabled : 0;
}

/** Next enabled index in a direction, staying put at the ends. */
function step(options: readonly SelectOption[], from: number, direction: 1 | -1): number {
  for (let i = from + direction; i >= 0 && i < options.length; i += direction) {
    if (!options[i]?.disabled) return i;
  }
  return from;
}

export function SelectMenu<V extends string = string>({
  value,
  options,
  onChange,
  ariaLabel,
  disabled,
}: SelectMenuProps<V>) {
  const [open, setOpen] = useState(false);
  const [highlight, setHighlight] = useState(0);
  const rootRef = useRef<HTMLDivElement>(null);
  const triggerRef = useRef<HTMLButtonElement>(null);
  const listId = useId();
  const chosen = options.find((option) => option.value === value);

  const openList = () => {
    setHighlight(initialHighlight(options, value));
    setOpen(true);
  };

  const choose = (index: number) => {
    const option = options[index];
    if (!option || option.disabled) return;
    onChange(option.value);
    setOpen(false);
    triggerRef.current?.focus();
  };

  useEffect(() => {
    if (!open) return;
    const onMouseDown = (event: MouseEvent) => {
      if (rootRef.current && event.target instanceof Node && !rootRef.current.contains(event.target)) setOpen(false);
    };
    document.addEventListener('mousedown', onMouseDown);
    return () => document.removeEventListener('mousedown', onMouseDown);
  }, [open]);

  const onTriggerKeyDown = (event: KeyboardEvent<HTMLButtonElement>) => {
    switch (event.key) {
      case 'ArrowDown':
      case 'ArrowUp':
        event.preventDefault();
        if (!open) openList();
        else setHighlight((index) => step(options, index, event.key === 'ArrowDown' ? 1 : -1));
        break;
      case 'Enter':
      case ' ':
        event.preventDefault();
        if (!open) openList();
        else choose(highlight);
        break;
    }
  };

  const onRootKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key === 'Escape' && open) {
      event.preventDefault();
      event.stopPropagation();
      setOpen(false);
      triggerRef.current?.focus();
    }
  };

  return (
    <div ref={rootRef} className="kit-select" data-slot="select" onKeyDown={onRootKeyDown}>
      {/* A combobox, so that it may name the highlighted option while focus stays on it. */}
      <button
        ref={triggerRef}
        type="button"
        role="combobox"
        className="kit-select-trigger"
        data-slot="select-trigger"
        aria-label={ariaLabel}
        aria-haspopup="listbox"
        aria-expanded={open}
        aria-controls={open ? listId : undefined}
        aria-activedescendant={open ? `${listId}-${highlight}` : undefined}
        disabled={disabled}
        onClick={() => (open ? setOpen(false) : openList())}
        onKeyDown={onTriggerKeyDown}
      >
        <span className="kit-select-value">{chosen?.label ?? ''}</span>
        <ChevronDownIcon className="icon" />
      </button>
      {open && (
        <ul id={listId} role="listbox" aria-label={ariaLabel} className="kit-select-list" data-slot="select-content">
          {options.map((option, index) => (
            <li
              key={option.value}
              id={`${listId}-${index}`}
              role="option"
              aria-selected={index === highlight}
              aria-disabled={option.disabled || undefined}
              data-highlighted={index === highlight || undefined}
              data-chosen={option.value === value || undefined}
              data-slot="select-item"
              className={
                option.value === value || index === highlight ? 'kit-select-option selected-option' : 'kit-select-option'
              }
              onMouseDown={(event) => event.preventDefault()}
              onClick={(event) => {
                // Inside a label the click would go on to the trigger and open the list again.
                event.preventDefault();
                choose(index);
              }}
            >
              {option.label}
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
