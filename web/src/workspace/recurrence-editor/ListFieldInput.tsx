import { useEffect, useId, useRef, useState, type KeyboardEvent } from 'react';
import { TextInput } from '../../shell/kit';

export interface ListFieldInputProps<T> {
  values: readonly T[];
  onCommit: (values: T[]) => void;
  parse: (text: string) => T[];
  format: (values: readonly T[]) => string;
  errorText: string;
  ariaLabel: string;
  placeholder: string;
}

/**
 * A comma-separated list typed into one field: committed on Enter or when the field is left,
 * normalised on success, refused with an alert when no part is valid.
 */
export function ListFieldInput<T>({ values, onCommit, parse, format, errorText, ariaLabel, placeholder }: ListFieldInputProps<T>) {
  const shown = format(values);
  const [text, setText] = useState(shown);
  const [error, setError] = useState<string | null>(null);
  const focused = useRef(false);
  // Escape leaves the field; the blur that follows must not commit.
  const skipBlur = useRef(false);
  const errorId = useId();

  useEffect(() => {
    if (!focused.current) setText(shown);
  }, [shown]);

  const commit = (): boolean => {
    if (text.trim() === '') {
      setError(null);
      setText('');
      if (values.length > 0) onCommit([]);
      return true;
    }
    const parsed = parse(text);
    if (parsed.length === 0) {
      setError(errorText);
      return false;
    }
    setError(null);
    const normalized = format(parsed);
    setText(normalized);
    if (normalized !== shown) onCommit(parsed);
    return true;
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      if (commit()) {
        skipBlur.current = true;
        event.currentTarget.blur();
      }
    } else if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      setText(shown);
      setError(null);
      skipBlur.current = true;
      event.currentTarget.blur();
    }
  };

  return (
    <div className="recurrence-list-field">
      <TextInput
        value={text}
        inputMode="numeric"
        aria-label={ariaLabel}
        placeholder={placeholder}
        aria-invalid={error ? true : undefined}
        aria-errormessage={error ? errorId : undefined}
        aria-describedby={error ? errorId : undefined}
        onFocus={() => {
          focused.current = true;
        }}
        onChange={(event) => {
          setText(event.target.value);
          if (error) setError(null);
        }}
        onKeyDown={onKeyDown}
        onBlur={() => {
          focused.current = false;
          if (skipBlur.current) {
            skipBlur.current = false;
            return;
          }
          commit();
        }}
      />
      {error && (
        <p id={errorId} role="alert" className="recurrence-field-error">
          {error}
        </p>
      )}
    </div>
  );
}
