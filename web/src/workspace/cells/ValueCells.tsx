import type { Ref } from 'react';
import { setNextAction } from '../../domain/blockers';
import { isTaskResolved, type EnergyLevel } from '../../domain/task-record';
import { undoStore } from '../../domain/undo-store';
import { CellButton, StaticCell } from '../../shell/kit/CellButton';
import { tooltipFor } from '../../shell/kit/Tooltip';
import type { LayoutMode } from '../../shell/layout/layout-mode';
import { completionToggleRequest, isRoutineItem } from '../rows/row-operation';
import { formatDuration, formatDurationInput, parseDuration } from './cell-format';
import {
  DoneCircleIcon,
  EnergyHighIcon,
  EnergyLowIcon,
  EnergyMediumIcon,
  EnergyUnsetIcon,
  ForgotCircleIcon,
  MissedCircleIcon,
  OpenCircleIcon,
  PendingCircleIcon,
  SkippedCircleIcon,
} from './cell-icons';
import type { CycleOption } from './cycle-step';
import type { CellTask, StatusPartial } from './task-cell-types';
import { CellEditInput, EDIT_CANCELLED, useLazyCellEditor } from './use-cell-editor';
import { useCycleCell } from './use-cycle-cell';
import { usePendingValue } from './use-pending-value';

export interface DurationCellProps {
  task: Pick<CellTask, 'time_estimate'>;
  step: number;
  onDurationChange(minutes: number | null): void | Promise<void>;
}

export function DurationCell({ task, step, onDurationChange }: DurationCellProps) {
  const [minutes, hold] = usePendingValue(task.time_estimate);
  const change = (next: number | null) => hold(next, onDurationChange(next));
  const editor = useLazyCellEditor({
    field: 'Duration',
    initialText: () => formatDurationInput(minutes),
    selectAll: true,
    onCommit: (text) => {
      const parsed = parseDuration(text);
      if (parsed === null || parsed === undefined) return { message: EDIT_CANCELLED };
      return { message: 'Duration updated', write: Promise.resolve(change(parsed)) };
    },
  });
  const display = formatDuration(minutes);
  const cell = useCycleCell<number>({
    value: minutes,
    display,
    label: 'Duration',
    mode: { kind: 'increment', step },
    onChange: change,
    secondaryAction: editor.enter,
  });
  if (editor.editing) {
    return (
      <CellEditInput
        session={editor.session}
        data-cell="time"
        placeholder="30, 1h, 1h30m"
        aria-label="Edit Duration — type minutes (30), hours (1h), or mixed (1h30m)"
      />
    );
  }
  return (
    <CellButton cell="time" ref={editor.displayRef as Ref<HTMLButtonElement>} {...cell.bindings}>
      {display}
    </CellButton>
  );
}

export const ENERGY_OPTIONS: readonly CycleOption<EnergyLevel>[] = [
  { value: 'low', label: 'Low' },
  { value: 'medium', label: 'Medium' },
  { value: 'high', label: 'High' },
];

export function energyDescription(level: EnergyLevel | null): string {
  const option = ENERGY_OPTIONS.find((o) => o.value === level);
  return option ? `${option.label} energy` : 'Energy: not set';
}

const ENERGY_ICONS = { low: EnergyLowIcon, medium: EnergyMediumIcon, high: EnergyHighIcon } as const;

export interface EnergyCellProps {
  task: Pick<CellTask, 'energy_level'>;
  onEnergyChange(level: EnergyLevel | null): void | Promise<void>;
  /** Read once by the screen: a cell per row following the window would cost a subscription each. */
  layoutMode: LayoutMode;
}

export function EnergyCell({ task, onEnergyChange, layoutMode }: EnergyCellProps) {
  const [level, hold] = usePendingValue(task.energy_level);
  const description = energyDescription(level);
  const cell = useCycleCell<EnergyLevel>({
    value: level,
    display: description,
    label: 'Energy level',
    mode: { kind: 'enum', values: ENERGY_OPTIONS },
    onChange: (next) => hold(next, onEnergyChange(next)),
  });
  const Icon = level ? ENERGY_ICONS[level] : EnergyUnsetIcon;
  return (
    <CellButton cell="energy" title={tooltipFor('energy', description, layoutMode)} {...cell.bindings}>
      <Icon />
    </CellButton>
  );
}

export interface ReadyCellProps {
  task: CellTask;
  onRefresh(): void;
}

export function ReadyCell({ task, onRefresh }: ReadyCellProps) {
  const on = task.is_next_action === 1;
  const routine = isRoutineItem(task);
  const cell = useCycleCell<number>({
    value: task.is_next_action,
    display: on ? 'Ready' : '—',
    label: routine ? `Ready: ${on ? 'on' : 'off'}. Routine — advances on completion.` : 'Ready',
    mode: { kind: 'toggle' },
    disabled: routine,
    // Clearing is not a state of this flag: Delete and Backspace leave it as it is.
    onClear: () => {},
    onChange: async (next) => {
      if (next === null) return;
      const { undoEntry } = await setNextAction(task.id, next, 'user');
      if (undoEntry) undoStore.push(undoEntry);
      onRefresh();
    },
  });
  return (
    <CellButton cell="workflow_status" variant={on ? 'primary' : 'default'} data-on={on} {...cell.bindings}>
      <span className={on ? 'ready-on' : undefined}>{on ? 'Ready' : '—'}</span>
    </CellButton>
  );
}

function completionIcon(task: CellTask) {
  if (isRoutineItem(task)) {
    switch (task.routine_task_state ?? 'pending') {
      case 'pending':
        return PendingCircleIcon;
      case 'done':
        return DoneCircleIcon;
      case 'skipped':
        return SkippedCircleIcon;
      case 'forgot':
        return ForgotCircleIcon;
      case 'missed':
        return MissedCircleIcon;
      default:
        return OpenCircleIcon;
    }
  }
  switch (task.state ?? 'active') {
    case 'completed':
      return DoneCircleIcon;
    case 'cancelled':
      return SkippedCircleIcon;
    default:
      return OpenCircleIcon;
  }
}

export interface CompletionToggleProps {
  task: CellTask;
  domainColor?: string;
  onToggleComplete(partial: StatusPartial): void | Promise<void>;
}

export function CompletionToggle({ task, domainColor, onToggleComplete }: CompletionToggleProps) {
  const word = isRoutineItem(task) ? (task.routine_task_state ?? 'pending') : (task.state ?? 'active');
  const send = () => {
    const request = completionToggleRequest(task);
    if (request.kind === 'status') void onToggleComplete(request.partial);
  };
  const cell = useCycleCell<number>({
    value: null,
    display: word,
    label: `${task.title}: ${word}`,
    mode: { kind: 'toggle' },
    shape: 'checkbox',
    checked: isTaskResolved(task),
    cycleOverride: send,
    onChange: () => {},
    // Nothing to clear on a status; Delete and Backspace leave it as it is.
    onClear: () => {},
  });
  const Icon = completionIcon(task);
  return (
    <CellButton cell="checkbox" className="completion-toggle" style={domainColor ? { color: domainColor } : undefined} {...cell.bindings}>
      <Icon />
    </CellButton>
  );
}

export interface OrdinalCellProps {
  position?: number;
  onMoveToPosition?(position: number): void;
}

export function OrdinalCell({ position, onMoveToPosition }: OrdinalCellProps) {
  const editor = useLazyCellEditor({
    field: 'Ordinal position',
    initialText: () => String(position ?? ''),
    selectAll: true,
    onCommit: (text) => {
      const typed = text.trim();
      const n = /^\d+$/.test(typed) ? Number(typed) : NaN;
      if (!Number.isInteger(n) || n < 1 || n === position || !onMoveToPosition) return { message: EDIT_CANCELLED };
      onMoveToPosition(n);
      return { message: 'Ordinal position updated' };
    },
  });
  if (position === undefined || !onMoveToPosition) {
    return (
      <StaticCell cell="ordinal" aria-label={position === undefined ? 'Position unknown' : `Position ${position}`}>
        {position ?? '—'}
      </StaticCell>
    );
  }
  if (editor.editing) {
    return <CellEditInput session={editor.session} type="number" min={1} aria-label="Edit ordinal position" data-cell="ordinal" />;
  }
  return (
    <CellButton
      cell="ordinal"
      ref={editor.displayRef as Ref<HTMLButtonElement>}
      aria-label={`Position ${position}, click to edit`}
      onClick={(event) => {
        event.stopPropagation();
        editor.enter();
      }}
      onKeyDown={(event) => {
        if (event.key !== 'F2') return;
        event.preventDefault();
        event.stopPropagation();
        editor.enter();
      }}
    >
      {position}
    </CellButton>
  );
}
