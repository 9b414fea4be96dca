import { useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { createPortal } from 'react-dom';
import { getNow, todayLocalDate } from '../../services/clock';
import type { DayPreference } from '../../domain/recurrence';
import { Button, TextInput } from '../../shell/kit';
import './recurrence-editor.css';
import { announce } from '../../shell/notices/announce';
import { ChoiceButtons, EditorSection, LabelledSelect, type Choice } from './controls';
import { EndsSection, MonthlyRepeatBy, YearlyRepeatBy } from './LaterSections';
import {
  buildRule,
  datesForRule,
  fieldsFromRule,
  minimumInterval,
  parseEditorRule,
  ruleKey,
  type EditorFields,
  type EditorMode,
  type EditorUnit,
  type ScheduleChange,
  type ScheduleDates,
  type WeekdayEntry,
} from './editor-state';
import { DAY_NAMES, joinList, summarizeRecurrenceRule } from './summarize';

export interface RecurrenceEditorProps {
  recurrenceRule: string | null;
  plannedDate: string | null;
  dueDate: string | null;
  onCommit: (change: ScheduleChange) => void;
  onClose?: () => void;
  /** On the task page: where the toggle button goes, beside the dates. */
  dateSlot?: HTMLElement | null;
  /** In the grid's popover the editor is always open and has no toggle. */
  popoverMode?: boolean;
  isRoutine?: boolean;
}

interface Session {
  /** The rule and dates from before opening; the grid popover keeps none. */
  snapshot: ScheduleChange | null;
  spacedBase: string | null;
  last: ScheduleDates & { key: string };
  /** Every rule written from here since the controls last started over: a slow host may echo an
   * earlier one after a later write, and that echo must not undo what the user went on to choose. */
  written: Set<string>;
}

const MODE_CHOICES: readonly Choice<EditorMode>[] = [
  { value: 'calendar', label: 'Calendar' },
  { value: 'completion', label: 'Spaced' },
];
const PREFERENCE_CHOICES: readonly Choice<DayPreference>[] = [
  { value: 'any', label: 'Any day' },
  { value: 'weekday', label: 'Weekday' },
  { value: 'weekend', label: 'Weekend' },
];
const dayButton = (day: number): Choice<number> => ({ value: day, label: (DAY_NAMES[day] ?? '').slice(0, 3).toUpperCase(), name: DAY_NAMES[day] });
const WEEKDAY_ROWS = [[1, 2, 3, 4, 5].map(dayButton), [6, 0].map(dayButton)];

function unitChoices(mode: EditorMode, interval: number): Choice<EditorUnit>[] {
  const units: EditorUnit[] = mode === 'completion' ? ['day', 'week', 'month', 'year'] : ['week', 'month', 'year'];
  return units.map((unit) => ({ value: unit, label: interval === 1 ? unit : `${unit}s` }));
}

function startContext(previous?: EditorFields) {
  return { today: todayLocalDate(), currentMonth: getNow().getMonth(), previous };
}

export function RecurrenceEditor({
  recurrenceRule,
  plannedDate,
  dueDate,
  onCommit,
  onClose,
  dateSlot,
  popoverMode = false,
  isRoutine = false,
}: RecurrenceEditorProps) {
  const storedRule = useMemo(() => parseEditorRule(recurrenceRule), [recurrenceRule]);
  const storedKey = ruleKey(storedRule);
  const [fields, setFieldsState] = useState<EditorFields>(() => fieldsFromRule(storedRule, startContext()));
  const fieldsRef = useRef(fields);
  const [open, setOpen] = useState(popoverMode);
  const [intervalText, setIntervalText] = useState<string | null>(null);
  const rootRef = useRef<HTMLDivElement>(null);
  const panelRef = useRef<HTMLDivElement>(null);
  const toggleRef = useRef<HTMLButtonElement>(null);
  const latest = useRef({ plannedDate, dueDate, storedRule, onCommit });
  latest.current = { plannedDate, dueDate, storedRule, onCommit };
  const session = useRef<Session>({
    snapshot: null,
    spacedBase: plannedDate ?? dueDate,
    last: { key: storedKey, plannedDate, dueDate },
    written: new Set(),
  });

  const setFields = useCallback((next: EditorFields) => {
    fieldsRef.current = next;
    setFieldsState(next);
  }, []);

  // A rule that changed elsewhere (not the echo of a commit made here) starts the controls over.
  useEffect(() => {
    if (storedKey === session.current.last.key || session.current.written.has(storedKey)) return;
    session.current.written = new Set();
    session.current.last = { key: storedKey, plannedDate: latest.current.plannedDate, dueDate: latest.current.dueDate };
    setFields(fieldsFromRule(latest.current.storedRule, startContext(fieldsRef.current)));
  }, [storedKey, setFields]);

  const commit = useCallback(
    (overrides: Partial<EditorFields> = {}) => {
      const next = { ...fieldsRef.current, ...overrides };
      setFields(next);
      const rule = buildRule(next, isRoutine);
      const key = ruleKey(rule);
      const current = session.current;
      if (key === current.last.key) return;
      const dates = datesForRule(rule, {
        lastCommitted: current.last,
        snapshot: current.snapshot,
        spacedBase: current.spacedBase,
        now: getNow(),
      });
      current.last = { key, ...dates };
      current.written.add(key);
      latest.current.onCommit({ rule, ...dates });
      announce(rule ? summarizeRecurrenceRule(rule, isRoutine) : 'Recurrence cleared');
    },
    [isRoutine, setFields],
  );
  const update = (overrides: Partial<EditorFields>) => setFields({ ...fieldsRef.current, ...overrides });

  // The grid popover closes without asking the editor: what is still pending is saved on the way out.
  const commitRef = useRef(commit);
  commitRef.current = commit;
  useEffect(() => {
    if (!popoverMode) return;
    return () => commitRef.current();
  }, [popoverMode]);

  const beginSession = () => {
    const { plannedDate: planned, dueDate: due, storedRule: rule } = latest.current;
    session.current = {
      snapshot: { rule, plannedDate: planned, dueDate: due },
      spacedBase: planned ?? due,
      last: { key: ruleKey(rule), plannedDate: planned, dueDate: due },
      written: new Set(),
    };
    setFields(fieldsFromRule(rule, startContext(fieldsRef.current)));
    setOpen(true);
  };

  const closeCommitting = useCallback(() => {
    commit();
    setOpen(false);
  }, [commit]);

  const revert = () => {
    const { snapshot, last } = session.current;
    setOpen(false);
    if (!snapshot) return;
    const unchanged = last.key === ruleKey(snapshot.rule) && last.plannedDate === snapshot.plannedDate && last.dueDate === snapshot.dueDate;
    session.current.last = { key: ruleKey(snapshot.rule), plannedDate: snapshot.plannedDate, dueDate: snapshot.dueDate };
    session.current.written.add(session.current.last.key);
    setFields(fieldsFromRule(snapshot.rule, startContext(fieldsRef.current)));
    if (!unchanged) latest.current.onCommit(snapshot);
  };

  const remove = () => {
    const dates = session.current.snapshot ?? { plannedDate: null, dueDate: null };
    const change: ScheduleChange = { rule: null, plannedDate: dates.plannedDate, dueDate: dates.dueDate };
    session.current.last = { key: ruleKey(null), plannedDate: change.plannedDate, dueDate: change.dueDate };
    session.current.written.add(session.current.last.key);
    setFields(fieldsFromRule(null, startContext(fieldsRef.current)));
    latest.current.onCommit(change);
    if (!popoverMode) setOpen(false);
    announce('Recurrence removed');
    onClose?.();
  };

  const done = () => {
    commit();
    if (!popoverMode) setOpen(false);
    onClose?.();
  };

  // On the task page the open editor closes, saving, when the user presses or moves focus elsewhere.
  useEffect(() => {
    if (popoverMode || !open) return;
    const inside = (node: EventTarget | null) =>
      node instanceof Node && (rootRef.current?.contains(node) === true || toggleRef.current?.contains(node) === true);
    const onPress = (event: MouseEvent) => {
      if (!inside(event.target)) closeCommitting();
    };
    const onFocusIn = (event: FocusEvent) => {
      if (!inside(event.target)) closeCommitting();
    };
    document.addEventListener('mousedown', onPress, true);
    document.addEventListener('focusin', onFocusIn, true);
    return () => {
      document.removeEventListener('mousedown', onPress, true);
      document.removeEventListener('focusin', onFocusIn, true);
    };
  }, [popoverMode, open, closeCommitting]);

  useEffect(() => {
    if (open && !popoverMode) panelRef.current?.querySelector<HTMLElement>('button, input, select')?.focus();
  }, [open, popoverMode]);

  const onKeyDown = (event: KeyboardEvent) => {
    if (popoverMode || !open || event.key !== 'Escape') return;
    event.preventDefault();
    event.stopPropagation();
    revert();
    toggleRef.current?.focus();
  };

  const builtRule = buildRule(fields, isRoutine);
  const summary = builtRule ? summarizeRecurrenceRule(builtRule, isRoutine) : '';
  const storedSummary = summarizeRecurrenceRule(storedRule, isRoutine);
  const minimum = minimumInterval(fields.mode, fields.unit, isRoutine);

  const chooseMode = (mode: EditorMode) => {
    const unit = mode === 'calendar' && fields.unit === 'day' ? 'week' : fields.unit;
    commit({ mode, unit, interval: Math.max(fields.interval, minimumInterval(mode, unit, isRoutine)) });
  };

  const toggleWeekday = (day: number) => {
    const chosen = fields.weekdays.includes(day);
    const weekdays = chosen ? fields.weekdays.filter((d) => d !== day) : isRoutine ? [day] : [...fields.weekdays, day];
    commit({ weekdays });
  };

  const setEntry = (index: number, change: Partial<WeekdayEntry>) =>
    commit({ weekdayEntries: fields.weekdayEntries.map((entry, i) => (i === index ? { ...entry, ...change } : entry)) });

  const calendar = fields.mode === 'calendar';
  const extraRoutineDays = isRoutine && builtRule?.type === 'weekly' && builtRule.days_of_week.length >= 2 ? builtRule.days_of_week : null;

  const panel = (
    <div ref={panelRef} className="recurrence-editor" data-testid="recurrence-editor" onKeyDown={onKeyDown}>
      <ChoiceButtons choices={MODE_CHOICES} isPressed={(mode) => fields.mode === mode} onChoose={chooseMode} />

      <div className="recurrence-row">
        <span className="recurrence-section-heading" aria-hidden="true">
          Repeat every
        </span>
        <TextInput
          type="number"
          aria-label="Repeat every"
          className="recurrence-interval"
          min={minimum}
          value={intervalText ?? String(fields.interval)}
          onChange={(event) => {
            const typed = Number.parseInt(event.target.value, 10);
            setIntervalText(event.target.value);
            update({ interval: Number.isNaN(typed) ? minimum : Math.max(typed, minimum) });
          }}
          onBlur={() => {
            setIntervalText(null);
            commit();
          }}
        />
        <LabelledSelect
          label="Repeat unit"
          value={fields.unit}
          choices={unitChoices(fields.mode, fields.interval)}
          onChange={(unit) => commit({ unit, interval: Math.max(fields.interval, minimumInterval(fields.mode, unit, isRoutine)) })}
        />
      </div>

      {calendar && fields.unit === 'week' && (
        <EditorSection heading="Repeat on">
          {WEEKDAY_ROWS.map((row, index) => (
            <ChoiceButtons key={index} choices={row} isPressed={(day) => fields.weekdays.includes(day)} onChoose={toggleWeekday} />
          ))}
          {extraRoutineDays && (
            <p role="status" className="recurrence-note">
              {`This routine repeats on ${joinList(
                [...extraRoutineDays].sort((a, b) => a - b).map((day) => DAY_NAMES[day] ?? ''),
              )}, but only one of them will run each time. Turn off the extra days to keep just one.`}
            </p>
          )}
        </EditorSection>
      )}

      {calendar && fields.unit === 'month' && <MonthlyRepeatBy fields={fields} commit={commit} update={update} setEntry={setEntry} />}

      {calendar && fields.unit === 'year' && fields.interval === 1 && <YearlyRepeatBy fields={fields} commit={commit} setEntry={setEntry} />}

      {!calendar && fields.interval !== 0 && (
        <EditorSection heading="Schedule on">
          <ChoiceButtons
            choices={PREFERENCE_CHOICES}
            isPressed={(preference) => fields.dayPreference === preference}
            onChoose={(dayPreference) => commit({ dayPreference })}
          />
        </EditorSection>
      )}

      {!isRoutine && <EndsSection endDate={fields.endDate} onCommit={(endDate) => commit({ endDate })} />}

      {summary && <p className="recurrence-summary">{summary}</p>}
      <div className="recurrence-actions">
        <Button size="sm" variant="outline" onClick={remove}>
          Remove
        </Button>
        <Button size="sm" onClick={done}>
          Done
        </Button>
      </div>
    </div>
  );

  if (popoverMode) return panel;

  const hasRule = storedRule !== null;
  const toggle = (
    <Button
      ref={toggleRef}
      size="icon-sm"
      variant="ghost"
      aria-label={hasRule ? 'Edit recurrence' : 'Add recurrence'}
      aria-pressed={hasRule}
      onKeyDown={onKeyDown}
      onClick={() => (open ? closeCommitting() : beginSession())}
    >
      ↻
    </Button>
  );
  return (
    <div ref={rootRef} className="recurrence-editor-host">
      {dateSlot ? createPortal(toggle, dateSlot) : toggle}
      {!open && storedSummary && (
        <Button size="xs" variant="link" onClick={beginSession}>
          {storedSummary}
        </Button>
      )}
      {open && panel}
    </div>
  );
}
