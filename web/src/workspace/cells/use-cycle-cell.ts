import { useRef, type KeyboardEvent, type MouseEvent } from 'react';
import { announce } from '../../shell/notices/announce';
import { cycleBackward, cycleForward, type CycleMode } from './cycle-step';

export type CycleShape = 'button' | 'checkbox' | 'switch';

export interface CycleCellOptions<V> {
  value: V | null;
  display: string;
  label: string;
  mode: CycleMode<V>;
  onChange: (value: V | null) => void | Promise<void>;
  nullable?: boolean;
  shape?: CycleShape;
  /** The on/off state of the checkbox and switch shapes. */
  checked?: boolean;
  /** Opens the detailed editor (Shift+click, Enter). */
  secondaryAction?: () => void;
  onClear?: () => void;
  /** Replaces both directions. */
  cycleOverride?: () => void;
  disabled?: boolean;
}

/** Keys and clicks of a value cell that steps through its values without an editor. */
export function useCycleCell<V>(options: CycleCellOptions<V>) {
  const latest = useRef(options);
  latest.current = options;
  const { label, display, shape = 'button', checked, secondaryAction, disabled = false } = options;

  const step = (direction: 'forward' | 'backward') => {
    const o = latest.current;
    if (o.disabled) return;
    if (o.cycleOverride) {
      o.cycleOverride();
      return;
    }
    const move = direction === 'forward' ? cycleForward : cycleBackward;
    const next = move(o.mode, o.value, o.nullable ?? true);
    void o.onChange(next.value);
    announce(`${o.label}: ${next.spoken}`);
  };
  const cycle = () => step('forward');
  const cycleBackwardStep = () => step('backward');

  const clear = () => {
    const o = latest.current;
    if (o.disabled) return;
    if (o.onClear) o.onClear();
    else if (o.nullable === false) announce(`${o.label} cannot be cleared`);
    else {
      void o.onChange(null);
      announce(`${o.label}: cleared`);
    }
  };

  const handled = (event: KeyboardEvent | MouseEvent) => {
    event.preventDefault();
    event.stopPropagation();
  };

  const onKeyDown = (event: KeyboardEvent<HTMLElement>) => {
    if (event.ctrlKey || event.metaKey || event.altKey) return;
    if (event.key === ' ') {
      handled(event);
      if (event.shiftKey) cycleBackwardStep();
      else cycle();
    } else if (event.key === 'Delete' || event.key === 'Backspace') {
      handled(event);
      clear();
    } else if (event.key === 'Enter' && latest.current.secondaryAction) {
      handled(event);
      if (!latest.current.disabled) latest.current.secondaryAction();
    }
  };

  const onClick = (event: MouseEvent<HTMLElement>) => {
    handled(event);
    const action = latest.current.secondaryAction;
    if (event.shiftKey && action) {
      if (!latest.current.disabled) action();
    } else cycle();
  };

  const onContextMenu = (event: MouseEvent<HTMLElement>) => {
    handled(event);
    cycleBackwardStep();
  };

  const ariaLabel =
    shape === 'button' && !disabled
      ? `${label}: ${display}. Press Space to change.${secondaryAction ? ' Shift+click or Enter to edit details.' : ''}`
      : label;

  const bindings = {
    'aria-label': ariaLabel,
    role: shape === 'button' ? undefined : shape,
    'aria-checked': shape === 'button' ? undefined : checked === true,
    'aria-disabled': disabled || undefined,
    // A button has no read-only state; its disabled state says it.
    'aria-readonly': shape !== 'button' && disabled ? true : undefined,
    onClick,
    onKeyDown,
    onContextMenu,
  };

  return { bindings, cycle, cycleBackward: cycleBackwardStep, clear };
}
