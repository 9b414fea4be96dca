/** The small editor each kind of pill opens; every editor keeps the pill's polarity. */
import { useEffect, useRef, useState } from 'react';
import type { Pill } from '../../domain/filters';
import { getDistinctTimeEstimates } from '../../domain/task-reads';
import { Button } from '../../shell/kit/Button';
import { SelectMenu } from '../../shell/kit/SelectMenu';
import { DateEditor } from './DateEditor';
import { ProjectAutocomplete } from '../../workspace/pickers/ProjectAutocomplete';
import { DomainPicker, SavedViewPicker, TagPicker } from './pickers';
import {
  COMPARATOR_OPTIONS,
  ENERGY_OPTIONS,
  LIFECYCLE_STATE_OPTIONS,
  WORKFLOW_STATUS_OPTIONS,
  kindWords,
  type Comparator,
  type ValueOption,
} from './pill-text';

export interface EditorProps<P extends Pill = Pill> {
  pill: P;
  onConfirm: (pill: Pill) => void;
  onCancel: () => void;
}

type PillOf<K extends Pill['kind']> = Extract<Pill, { kind: K }>;

function OptionList<V extends string>({
  label,
  options,
  current,
  onChoose,
  onCancel,
  emptyText = 'No options available',
}: {
  label: string;
  options: readonly ValueOption<V>[];
  current: V | null;
  onChoose: (value: V) => void;
  onCancel: () => void;
  emptyText?: string;
}) {
  const listRef = useRef<HTMLDivElement>(null);
  useEffect(() => {
    listRef.current?.querySelector<HTMLButtonElement>('[aria-checked="true"], button')?.focus();
  }, []);
  return (
    <div className="filter-editor-list">
      {options.length === 0 ? (
        <p className="body filter-editor-empty">{emptyText}</p>
      ) : (
        <div ref={listRef} role="radiogroup" aria-label={label} className="filter-editor-options">
          {options.map((option) => (
            <button
              key={option.value}
              type="button"
              role="radio"
              aria-checked={option.value === current}
              className="kit-dropdown-item"
              data-selected={option.value === current || undefined}
              onClick={() => onChoose(option.value)}
            >
              {option.label}
            </button>
          ))}
        </div>
      )}
      <Button variant="ghost" size="sm" onClick={onCancel}>
        Cancel
      </Button>
    </div>
  );
}

function DurationEditor({ pill, onConfirm, onCancel }: EditorProps<PillOf<'estimate'>>) {
  const [comparator, setComparator] = useState<Comparator>(pill.comparator ?? 'lte');
  const [estimates, setEstimates] = useState<number[] | null>(null);
  useEffect(() => {
    let live = true;
    getDistinctTimeEstimates().then(
      (values) => live && setEstimates([...new Set(values)].sort((a, b) => a - b)),
      () => live && setEstimates([]),
    );
    return () => {
      live = false;
    };
  }, []);
  return (
    <div className="filter-editor-duration">
      <label className="filter-editor-field">
        <span className="caption">Comparator</span>
        <SelectMenu value={comparator} options={COMPARATOR_OPTIONS} onChange={setComparator} ariaLabel="Comparator" />
      </label>
      {estimates !== null && (
        <OptionList
          label="Value"
          options={estimates.map((n) => ({ value: String(n), label: `${n} min` }))}
          current={String(pill.value)}
          emptyText="No estimates set on any task yet"
          onChoose={(value) => onConfirm({ ...pill, value: Number(value), comparator })}
          onCancel={onCancel}
        />
      )}
    </div>
  );
}

function TextEditor({ pill, onConfirm, onCancel }: EditorProps<PillOf<'title_contains' | 'description_contains'>>) {
  const [text, setText] = useState(pill.text);
  const inputRef = useRef<HTMLInputElement>(null);
  const settled = useRef(false);
  useEffect(() => {
    const timer = setTimeout(() => inputRef.current?.focus(), 50);
    return () => clearTimeout(timer);
  }, []);
  const placeholder = pill.kind === 'title_contains' ? 'Title contains…' : 'Description contains…';
  const confirm = () => {
    if (settled.current) return;
    settled.current = true;
    const trimmed = text.trim();
    if (trimmed === '') onCancel();
    else onConfirm({ ...pill, text: trimmed });
  };
  return (
    <div className="filter-editor-text">
      <input
        ref={inputRef}
        type="text"
        className="kit-input"
        placeholder={placeholder}
        aria-label={placeholder}
        aria-describedby="filter-text-hint"
        value={text}
        onChange={(event) => setText(event.target.value)}
        onBlur={confirm}
        onKeyDown={(event) => {
          if (event.key === 'Enter') {
            event.preventDefault();
            confirm();
          } else if (event.key === 'Escape') {
            event.preventDefault();
            event.stopPropagation();
            settled.current = true;
            onCancel();
          }
        }}
      />
      <p id="filter-text-hint" className="caption">
        Substring, case-insensitive
      </p>
    </div>
  );
}

/** The editor of the pill's kind; pills without a value have none. */
export function PillEditor({ pill, onConfirm, onCancel }: EditorProps) {
  const pick = (set: (id: string) => Pill) => ({
    showAllOnEmpty: true,
    onConfirm: (_text: string, entry: { id: string } | null) => (entry ? onConfirm(set(entry.id)) : onCancel()),
    onDismiss: onCancel,
  });
  switch (pill.kind) {
    case 'tag':
      return <TagPicker excludeIds={[pill.tagId]} {...pick((tagId) => ({ ...pill, tagId }))} />;
    case 'view':
      return <SavedViewPicker excludeIds={[pill.viewId]} {...pick((viewId) => ({ ...pill, viewId }))} />;
    case 'project':
      return (
        <ProjectAutocomplete
          autoFocus
          showAllOnEmpty
          showCreateOption={false}
          excludeProjectIds={[pill.projectId]}
          onConfirm={(_name, project) => (project ? onConfirm({ ...pill, projectId: project.id }) : onCancel())}
          onDismiss={onCancel}
        />
      );
    case 'domain':
      return <DomainPicker excludeIds={[pill.domainId]} {...pick((domainId) => ({ ...pill, domainId }))} />;
    case 'energy':
      return (
        <OptionList
          label={`Pick a value for ${kindWords(pill.kind)} filter`}
          options={ENERGY_OPTIONS}
          current={pill.level}
          onChoose={(level) => onConfirm({ ...pill, level })}
          onCancel={onCancel}
        />
      );
    case 'workflow_status':
      return (
        <OptionList
          label={`Pick a value for ${kindWords(pill.kind)} filter`}
          options={WORKFLOW_STATUS_OPTIONS}
          current={pill.status}
          onChoose={(status) => onConfirm({ ...pill, status })}
          onCancel={onCancel}
        />
      );
    case 'lifecycle_state':
      return (
        <OptionList
          label={`Pick a value for ${kindWords(pill.kind)} filter`}
          options={LIFECYCLE_STATE_OPTIONS}
          current={pill.state}
          onChoose={(state) => onConfirm({ ...pill, state })}
          onCancel={onCancel}
        />
      );
    case 'estimate':
      return <DurationEditor pill={pill} onConfirm={onConfirm} onCancel={onCancel} />;
    case 'title_contains':
    case 'description_contains':
      return <TextEditor pill={pill} onConfirm={onConfirm} onCancel={onCancel} />;
    case 'date':
      return <DateEditor pill={pill} onConfirm={onConfirm} onCancel={onCancel} />;
    default:
      return null;
  }
}

export function editorLabel(pill: Pill): string {
  if (pill.kind === 'estimate') return 'Edit Duration filter';
  return `Edit ${kindWords(pill.kind)} filter`;
}
