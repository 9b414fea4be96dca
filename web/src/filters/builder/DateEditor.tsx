import { useState } from 'react';
import type { DateType, Pill } from '../../domain/filters';
import { Button } from '../../shell/kit/Button';
import { SelectMenu } from '../../shell/kit/SelectMenu';
import { DATE_TEXT_PLACEHOLDER } from '../../workspace/cells/cell-format';
import { buildPredicate, type DateInputs, type InputPredicate } from './date-check';
import { DATE_TYPE_OPTIONS, PREDICATE_OPTIONS, type PredicateType } from './pill-text';

type DatePill = Extract<Pill, { kind: 'date' }>;

const NEEDS_INPUT: readonly string[] = ['within_days', 'range', 'specific'];

function initialInputs(pill: DatePill): DateInputs {
  const p = pill.predicate;
  return {
    days: String(p.type === 'within_days' ? p.days : 7),
    from: p.type === 'range' ? p.from : '',
    to: p.type === 'range' ? p.to : '',
    date: p.type === 'specific' ? p.date : '',
  };
}

export function DateEditor({ pill, onConfirm, onCancel }: { pill: DatePill; onConfirm: (pill: Pill) => void; onCancel: () => void }) {
  const [dateType, setDateType] = useState<DateType>(pill.dateType);
  const [predicate, setPredicate] = useState<PredicateType>(pill.predicate.type);
  const [inputs, setInputs] = useState<DateInputs>(() => initialInputs(pill));
  const [error, setError] = useState<string | null>(null);

  const choosePredicate = (next: PredicateType) => {
    setPredicate(next);
    setError(null);
    if (!NEEDS_INPUT.includes(next)) {
      onConfirm({ ...pill, dateType, predicate: { type: next as 'today' } });
    }
  };
  const change = (field: keyof DateInputs) => (value: string) => {
    setInputs((current) => ({ ...current, [field]: value }));
    setError(null);
  };
  const apply = () => {
    const built = buildPredicate(predicate as InputPredicate, inputs);
    if ('error' in built) setError(built.error);
    else onConfirm({ ...pill, dateType, predicate: built.predicate });
  };

  // Dates are typed as text: the platform's date field puts typed digits into the year alone.
  const field = (label: string, key: keyof DateInputs, type: 'number' | 'date') => (
    <label className="filter-editor-field">
      <span className="caption">{label}</span>
      <input
        type={type === 'number' ? 'number' : 'text'}
        inputMode="numeric"
        placeholder={type === 'date' ? DATE_TEXT_PLACEHOLDER : undefined}
        className="kit-input"
        aria-label={label}
        min={type === 'number' ? 0 : undefined}
        value={inputs[key]}
        onChange={(event) => change(key)(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === 'Enter') {
            event.preventDefault();
            apply();
          }
        }}
      />
    </label>
  );

  return (
    <div className="filter-editor-date">
      <label className="filter-editor-field">
        <span className="caption">Date type</span>
        <SelectMenu
          value={dateType}
          options={DATE_TYPE_OPTIONS}
          ariaLabel="Date type"
          onChange={(next) => {
            setDateType(next);
            setError(null);
          }}
        />
      </label>
      <label className="filter-editor-field">
        <span className="caption">Predicate</span>
        <SelectMenu value={predicate} options={PREDICATE_OPTIONS} ariaLabel="Predicate" onChange={choosePredicate} />
      </label>
      {NEEDS_INPUT.includes(predicate) && (
        <>
          {predicate === 'within_days' && field('Days', 'days', 'number')}
          {predicate === 'range' && (
            <>
              {field('From', 'from', 'date')}
              {field('To', 'to', 'date')}
            </>
          )}
          {predicate === 'specific' && field('Date', 'date', 'date')}
          {error !== null && (
            <p role="alert" className="filter-editor-error">
              {error}
            </p>
          )}
          <div className="filter-editor-actions">
            <Button variant="ghost" size="sm" onClick={onCancel}>
              Cancel
            </Button>
            <Button size="sm" onClick={apply}>
              Apply
            </Button>
          </div>
        </>
      )}
    </div>
  );
}
