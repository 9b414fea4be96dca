/** The small controls the editor is built from: pressed-button choices and labelled selects. */
import { useId, type ReactNode } from 'react';
import { Button } from '../../shell/kit';

export interface Choice<V extends string | number> {
  value: V;
  label: string;
  /** The accessible name when it differs from the label (day buttons say the full day). */
  name?: string;
}

/** A row of buttons whose pressed state shows the choice. */
export function ChoiceButtons<V extends string | number>({
  choices,
  isPressed,
  onChoose,
}: {
  choices: readonly Choice<V>[];
  isPressed: (value: V) => boolean;
  onChoose: (value: V) => void;
}) {
  return (
    <div className="recurrence-choices">
      {choices.map((choice) => (
        <Button
          key={choice.value}
          size="xs"
          variant={isPressed(choice.value) ? 'default' : 'outline'}
          aria-pressed={isPressed(choice.value)}
          aria-label={choice.name}
          onClick={() => onChoose(choice.value)}
        >
          {choice.label}
        </Button>
      ))}
    </div>
  );
}

export function LabelledSelect<V extends string | number>({
  label,
  value,
  choices,
  onChange,
}: {
  label: string;
  value: V;
  choices: readonly Choice<V>[];
  onChange: (value: V) => void;
}) {
  const numeric = typeof value === 'number';
  return (
    <select
      aria-label={label}
      className="kit-input recurrence-select"
      value={String(value)}
      onChange={(event) => onChange((numeric ? Number(event.target.value) : event.target.value) as V)}
    >
      {choices.map((choice) => (
        <option key={choice.value} value={String(choice.value)}>
          {choice.label}
        </option>
      ))}
    </select>
  );
}

/** A headed group of controls; the heading names the group. */
export function EditorSection({ heading, role = 'group', children }: { heading: string; role?: 'group' | 'radiogroup'; children: ReactNode }) {
  const id = useId();
  return (
    <div role={role} aria-labelledby={id} className="recurrence-section">
      <span id={id} className="recurrence-section-heading">
        {heading}
      </span>
      {children}
    </div>
  );
}
