import { useId } from 'react';
import type { ProjectSelection } from '../../domain/daily-planning';
import { CheckIcon, WarningIcon } from '../../shell/kit/icons';
import type { FilterChoice, PlanningChoice } from './planning-choices';
import { TaskCountStepper } from './TaskCountStepper';

function RowSwitch({ checked, label, describedBy, onToggle }: { checked: boolean; label: string; describedBy?: string; onToggle(): void }) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={checked}
      aria-label={label}
      aria-describedby={describedBy}
      data-slot="switch"
      data-state={checked ? 'checked' : 'unchecked'}
      className="kit-switch planning-switch"
      onClick={onToggle}
    >
      <span className="kit-switch-track" aria-hidden="true">
        <span data-slot="switch-thumb" data-state={checked ? 'checked' : 'unchecked'} className="kit-switch-thumb" />
      </span>
    </button>
  );
}

export interface PlanningProjectRowProps {
  choice: PlanningChoice;
  selection: ProjectSelection;
  onSelectionChange(selection: ProjectSelection): void;
  onCountChange(count: number): void;
  onProgressTaskChange(include: boolean): void;
}

export function PlanningProjectRow({ choice, selection, onSelectionChange, onCountChange, onProgressTaskChange }: PlanningProjectRowProps) {
  const noteId = useId();
  const warn = choice.isRoutine && choice.stalled && selection.enabled;
  return (
    <li className="planning-row" data-testid="planning-project-row" data-dimmed={selection.enabled ? undefined : 'true'}>
      <RowSwitch
        checked={selection.enabled}
        label={`${choice.name}: ${selection.enabled ? 'included' : 'excluded'}`}
        describedBy={warn ? noteId : undefined}
        onToggle={() => onSelectionChange({ ...selection, enabled: !selection.enabled })}
      />
      <span className="planning-row-name">
        {warn && <WarningIcon aria-hidden="true" className="planning-warning" />}
        {choice.name}
        {warn && (
          <span id={noteId} className="planning-row-note body-small">
            Needs a schedule to appear in Daily.
          </span>
        )}
      </span>
      {!choice.isRoutine && (
        <>
          {selection.enabled && <TaskCountStepper value={selection.taskCount} onChange={onCountChange} />}
          <input
            type="checkbox"
            className="planning-progress"
            aria-label={`Just work on it: ${choice.name}`}
            checked={choice.includeProgressTask}
            onChange={(event) => onProgressTaskChange(event.target.checked)}
          />
        </>
      )}
    </li>
  );
}

export function PlanningFilterRow({ filter, selected, onToggle }: { filter: FilterChoice; selected: boolean; onToggle(): void }) {
  return (
    <li className="planning-row" data-testid="planning-filter-row" data-dimmed={selected ? undefined : 'true'}>
      <RowSwitch
        checked={selected}
        label={`${filter.name}: ${selected ? 'included' : 'excluded'}, ${filter.matchCount} matching`}
        onToggle={onToggle}
      />
      <span className="planning-row-name">
        {selected && <CheckIcon aria-hidden="true" />}
        {filter.name}
      </span>
      <span className="planning-row-count body-small">{filter.matchCount}</span>
    </li>
  );
}
