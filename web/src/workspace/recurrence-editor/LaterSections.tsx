/** The recurrence editor's later sections: how a month or a year repeats, and when it ends. */
import { useId, useState } from 'react';
import { todayLocalDate } from '../../services/clock';
import { Button, TextInput } from '../../shell/kit';
import { DATE_TEXT_PLACEHOLDER, isCompleteDate } from '../cells/cell-format';
import { ChoiceButtons, EditorSection, LabelledSelect, type Choice } from './controls';
import { MonthlyDaysInput, YearlyDatesInput } from './DayListInputs';
import { FIRST_MONDAY, type EditorFields, type WeekdayEntry } from './editor-state';
import { DAY_NAMES, MONTH_NAMES } from './summarize';
import type { Ordinal } from '../../domain/recurrence';


const REPEAT_BY_CHOICES: readonly Choice<'by_date' | 'by_day'>[] = [
  { value: 'by_date', label: 'Date' },
  { value: 'by_day', label: 'Day' },
];
const ORDINAL_CHOICES: readonly Choice<Ordinal>[] = (['first', 'second', 'third', 'fourth', 'last'] as const).map((o) => ({
  value: o,
  label: o[0]?.toUpperCase() + o.slice(1),
}));
const DAY_OF_WEEK_CHOICES: readonly Choice<number>[] = DAY_NAMES.map((name, day) => ({ value: day, label: name.slice(0, 3).toUpperCase() }));
const MONTH_CHOICES: readonly Choice<number>[] = MONTH_NAMES.map((name, month) => ({ value: month, label: name }));

interface SectionProps {
  fields: EditorFields;
  commit: (overrides: Partial<EditorFields>) => void;
  setEntry: (index: number, change: Partial<WeekdayEntry>) => void;
}

export function MonthlyRepeatBy({ fields, commit, update, setEntry }: SectionProps & { update: (overrides: Partial<EditorFields>) => void }) {
  return (
    <EditorSection heading="Repeat by">
      <ChoiceButtons
        choices={REPEAT_BY_CHOICES}
        isPressed={(by) => fields.repeatBy === by}
        onChoose={(by) => {
          if (by === 'by_day') {
            commit({ repeatBy: by, weekdayEntries: fields.weekdayEntries.length > 0 ? fields.weekdayEntries : [FIRST_MONDAY] });
          } else if (fields.daysOfMonth.length > 0) commit({ repeatBy: by });
          else update({ repeatBy: by });
        }}
      />
      {fields.repeatBy === 'by_date' ? (
        <MonthlyDaysInput daysOfMonth={fields.daysOfMonth} onCommit={(daysOfMonth) => commit({ daysOfMonth })} />
      ) : (
        <>
          {fields.weekdayEntries.map((entry, index) => (
            <div className="recurrence-row" key={index}>
              <LabelledSelect label="Which week" value={entry.ordinal} choices={ORDINAL_CHOICES} onChange={(ordinal) => setEntry(index, { ordinal })} />
              <LabelledSelect
                label="Day of week"
                value={entry.day_of_week}
                choices={DAY_OF_WEEK_CHOICES}
                onChange={(day_of_week) => setEntry(index, { day_of_week })}
              />
              {fields.weekdayEntries.length > 1 && (
                <Button
                  size="icon-xs"
                  variant="ghost"
                  aria-label="Remove weekday"
                  onClick={() => commit({ weekdayEntries: fields.weekdayEntries.filter((_, i) => i !== index) })}
                >
                  ✕
                </Button>
              )}
            </div>
          ))}
          <Button size="xs" variant="ghost" onClick={() => update({ weekdayEntries: [...fields.weekdayEntries, FIRST_MONDAY] })}>
            + Add
          </Button>
        </>
      )}
    </EditorSection>
  );
}

export function YearlyRepeatBy({ fields, commit, setEntry }: SectionProps) {
  return (
    <EditorSection heading="Repeat by">
      <ChoiceButtons
        choices={REPEAT_BY_CHOICES}
        isPressed={(by) => fields.repeatBy === by}
        onChoose={(by) =>
          by === 'by_day'
            ? commit({ repeatBy: by, weekdayEntries: [fields.weekdayEntries[0] ?? FIRST_MONDAY] })
            : commit({ repeatBy: by })
        }
      />
      {fields.repeatBy === 'by_date' ? (
        <YearlyDatesInput anchors={fields.anchors} onCommit={(anchors) => commit({ anchors })} />
      ) : (
        <div className="recurrence-row">
          <LabelledSelect label="Month" value={fields.yearlyMonth} choices={MONTH_CHOICES} onChange={(yearlyMonth) => commit({ yearlyMonth })} />
          <LabelledSelect
            label="Which week"
            value={fields.weekdayEntries[0]?.ordinal ?? 'first'}
            choices={ORDINAL_CHOICES}
            onChange={(ordinal) => setEntry(0, { ordinal })}
          />
          <LabelledSelect
            label="Day of week"
            value={fields.weekdayEntries[0]?.day_of_week ?? 1}
            choices={DAY_OF_WEEK_CHOICES}
            onChange={(day_of_week) => setEntry(0, { day_of_week })}
          />
        </div>
      )}
    </EditorSection>
  );
}

export function EndsSection({ endDate, onCommit }: { endDate: string | null; onCommit: (date: string | null) => void }) {
  const name = useId();
  return (
    <EditorSection heading="Ends" role="radiogroup">
      <label className="recurrence-radio">
        <input type="radio" name={name} checked={endDate === null} onChange={() => onCommit(null)} />
        Never
      </label>
      <label className="recurrence-radio">
        <input type="radio" name={name} checked={endDate !== null} onChange={() => onCommit(todayLocalDate())} />
        On
      </label>
      <EndDateInput value={endDate} onCommit={onCommit} />
    </EditorSection>
  );
}

/**
 * The end date typed as text: the platform's date field puts typed digits into the year alone. A
 * complete date is kept as it is typed; anything else goes back to the kept date on leaving.
 */
function EndDateInput({ value, onCommit }: { value: string | null; onCommit: (date: string) => void }) {
  const [text, setText] = useState(value ?? '');
  const [shown, setShown] = useState(value);
  if (shown !== value) {
    setShown(value);
    setText(value ?? '');
  }
  return (
    <TextInput
      type="text"
      inputMode="numeric"
      placeholder={DATE_TEXT_PLACEHOLDER}
      aria-label="End date"
      disabled={value === null}
      value={text}
      onChange={(event) => {
        setText(event.target.value);
        if (isCompleteDate(event.target.value)) onCommit(event.target.value);
      }}
      onBlur={() => setText(value ?? '')}
    />
  );
}
