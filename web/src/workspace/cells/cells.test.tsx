import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { announce } from '../../shell/notices/announce';
import { announced } from '../../../test/announcements';
import { DateCell, ResolvedDateCell, StartTimeCell } from './DateCells';
import type { CellTask } from './task-cell-types';
import { CompletionToggle, DurationCell, EnergyCell } from './ValueCells';
import { TitleCell } from './TitleCell';

function task(fields: Partial<CellTask> = {}): CellTask {
  return {
    id: 't1', project_id: 'p1', parent_task_id: null, title: 'Water the plants',
    state: 'active', task_type: 'one_off', recurrence_rule: null, energy_level: null, time_estimate: null,
    is_next_action: 0, needs_breakdown: 0, tree_position: 'a0', flat_position: null,
    daily_position: null, is_progress: 0, due_date: null, planned_date: null,
    updated_at: '', deleted_at: null, waiting_for: null, chain_id: null,
    routine_task_state: null, is_below_fold: 0, archived: 0,
    resolved_date: null, start_time: null,
    ...fields,
  };
}

// The announcer holds back the first lines of a fresh page; settle it before each test.
beforeEach(async () => {
  announce('');
  await new Promise((resolve) => setTimeout(resolve, 150));
});

const flush = () => act(async () => new Promise((resolve) => setTimeout(resolve, 0)));

describe('duration cell', () => {
  it('steps with Space and Shift+Space and clears to none from one step', () => {
    const onChange = vi.fn();
    const { rerender } = render(<DurationCell task={task({ time_estimate: 10 })} step={10} onDurationChange={onChange} />);
    const cell = screen.getByRole('button', { name: /^Duration: 10m\. Press Space to change\. Shift\+click or Enter/ });
    fireEvent.keyDown(cell, { key: ' ', shiftKey: true });
    expect(onChange).toHaveBeenLastCalledWith(null);
    expect(announced()).toContain('Duration: none');
    rerender(<DurationCell task={task({ time_estimate: null })} step={10} onDurationChange={onChange} />);
    fireEvent.keyDown(screen.getByRole('button', { name: /^Duration: —/ }), { key: ' ' });
    expect(onChange).toHaveBeenLastCalledWith(10);
  });

  it('shows the stepped value before the reload, and the stored one again when the write fails', async () => {
    let fail: (error: Error) => void = () => {};
    const write = new Promise<void>((_, reject) => (fail = reject));
    const onChange = vi.fn(() => write);
    render(<DurationCell task={task({ time_estimate: 10 })} step={10} onDurationChange={onChange} />);
    fireEvent.click(screen.getByRole('button', { name: /^Duration: 10m/ }));
    expect(screen.getByRole('button', { name: /^Duration/ })).toHaveTextContent('20m');
    const unhandled = vi.fn();
    process.on('unhandledRejection', unhandled);
    await act(async () => {
      fail(new Error('database is locked'));
      await new Promise((resolve) => setTimeout(resolve, 0));
    });
    process.off('unhandledRejection', unhandled);
    expect(screen.getByRole('button', { name: /^Duration/ })).toHaveTextContent('10m');
  });

  it('lets the reloaded value take over from the one it showed, undo included', () => {
    const { rerender } = render(<DurationCell task={task({ time_estimate: 10 })} step={10} onDurationChange={() => {}} />);
    fireEvent.click(screen.getByRole('button', { name: /^Duration: 10m/ }));
    rerender(<DurationCell task={task({ time_estimate: 20 })} step={10} onDurationChange={() => {}} />);
    rerender(<DurationCell task={task({ time_estimate: 10 })} step={10} onDurationChange={() => {}} />);
    expect(screen.getByRole('button', { name: /^Duration/ })).toHaveTextContent('10m');
  });

  it.each([
    ['1h30m', 90, 'Duration updated'],
    ['0', 0, 'Duration updated'],
    ['1.5h', undefined, 'Edit cancelled'],
    ['', undefined, 'Edit cancelled'],
  ])('Shift+click edits; %j writes %j and says %j', async (typed, written, message) => {
    const onChange = vi.fn();
    render(<DurationCell task={task({ time_estimate: 45 })} step={10} onDurationChange={onChange} />);
    fireEvent.click(screen.getByRole('button', { name: /^Duration/ }), { shiftKey: true });
    const input = screen.getByRole('textbox', { name: 'Edit Duration — type minutes (30), hours (1h), or mixed (1h30m)' });
    expect(input).toHaveValue('45');
    expect(announced()).toContain('Editing Duration');
    fireEvent.change(input, { target: { value: typed } });
    fireEvent.keyDown(input, { key: 'Enter' });
    await flush();
    if (written === undefined) expect(onChange).not.toHaveBeenCalled();
    else expect(onChange).toHaveBeenCalledWith(written);
    expect(announced()).toContain(message);
  });

  it('never commits on the blur that follows Escape', async () => {
    const onChange = vi.fn();
    render(<DurationCell task={task({ time_estimate: 45 })} step={10} onDurationChange={onChange} />);
    fireEvent.keyDown(screen.getByRole('button', { name: /^Duration/ }), { key: 'Enter' });
    const input = screen.getByRole('textbox');
    fireEvent.change(input, { target: { value: '2h' } });
    fireEvent.keyDown(input, { key: 'Escape' });
    fireEvent.blur(input);
    await flush();
    expect(onChange).not.toHaveBeenCalled();
    expect(announced()).toContain('Edit cancelled');
    expect(screen.getByRole('button', { name: /^Duration: 45m/ })).toBeInTheDocument();
  });

  it('marks the keys it handles so that global shortcuts step aside', () => {
    render(<DurationCell task={task()} step={10} onDurationChange={() => {}} />);
    const event = new KeyboardEvent('keydown', { key: ' ', bubbles: true, cancelable: true });
    screen.getByRole('button').dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
  });
});

describe('value cells', () => {
  it('energy goes none, Low, Medium, High, none and right click steps back', () => {
    const onChange = vi.fn();
    const { rerender } = render(<EnergyCell task={task()} onEnergyChange={onChange} layoutMode="full" />);
    fireEvent.click(screen.getByRole('button', { name: 'Energy level: Energy: not set. Press Space to change.' }));
    expect(onChange).toHaveBeenLastCalledWith('low');
    rerender(<EnergyCell task={task({ energy_level: 'high' })} onEnergyChange={onChange} layoutMode="full" />);
    fireEvent.contextMenu(screen.getByRole('button', { name: /High energy/ }));
    expect(onChange).toHaveBeenLastCalledWith('medium');
    expect(announced()).toContain('Energy level: Medium');
    rerender(<EnergyCell key="reloaded" task={task({ energy_level: 'high' })} onEnergyChange={onChange} layoutMode="full" />);
    fireEvent.keyDown(screen.getByRole('button', { name: /High energy/ }), { key: ' ' });
    expect(onChange).toHaveBeenLastCalledWith(null);
  });

  it.each([
    [{ state: 'active' }, { state: 'completed' }, 'Water the plants: active', false],
    [{ state: 'completed' }, { state: 'active' }, 'Water the plants: completed', true],
    [{ state: null, routine_task_state: 'missed' }, { routine_task_state: 'done' }, 'Water the plants: missed', true],
    [{ state: null, routine_task_state: 'skipped' }, { routine_task_state: 'pending' }, 'Water the plants: skipped', true],
  ] as const)('the completion toggle of %j asks for %j', (fields, partial, name, checked) => {
    const onToggle = vi.fn();
    render(<CompletionToggle task={task(fields)} onToggleComplete={onToggle} />);
    const toggle = screen.getByRole('checkbox', { name });
    expect(toggle).toHaveAttribute('aria-checked', String(checked));
    fireEvent.keyDown(toggle, { key: ' ', shiftKey: true });
    expect(onToggle).toHaveBeenCalledWith(partial);
    fireEvent.keyDown(toggle, { key: 'Delete' });
    expect(onToggle).toHaveBeenCalledTimes(1);
  });
});

describe('date and time cells', () => {
  it('asks about a first date and takes the default type on Escape', async () => {
    const onDateChange = vi.fn();
    render(<DateCell task={task()} onDateChange={onDateChange} />);
    fireEvent.click(screen.getByRole('button', { name: 'No date — click to set' }));
    const input = screen.getByLabelText('Edit date');
    fireEvent.change(input, { target: { value: '2026-03-07' } });
    fireEvent.keyDown(input, { key: 'Enter' });
    const popover = await screen.findByRole('dialog', { name: 'Choose date type' });
    expect(popover).toHaveTextContent('Is this a hard deadline?');
    expect(onDateChange).not.toHaveBeenCalled();
    fireEvent.keyDown(document.activeElement ?? document.body, { key: 'Escape' });
    expect(onDateChange).toHaveBeenCalledWith('2026-03-07', 'due');
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('writes a changed date into the column that holds it, and Planned when chosen', async () => {
    const onDateChange = vi.fn();
    const { unmount } = render(<DateCell task={task({ planned_date: '2026-03-01' })} onDateChange={onDateChange} />);
    fireEvent.click(screen.getByRole('button', { name: /^Planned: / }));
    fireEvent.change(screen.getByLabelText('Edit date'), { target: { value: '2026-03-09' } });
    fireEvent.keyDown(screen.getByLabelText('Edit date'), { key: 'Enter' });
    expect(onDateChange).toHaveBeenCalledWith('2026-03-09');
    unmount();
    render(<DateCell task={task()} onDateChange={onDateChange} />);
    fireEvent.click(screen.getByRole('button', { name: 'No date — click to set' }));
    fireEvent.change(screen.getByLabelText('Edit date'), { target: { value: '2026-04-02' } });
    fireEvent.keyDown(screen.getByLabelText('Edit date'), { key: 'Enter' });
    fireEvent.click(await screen.findByRole('button', { name: 'Planned' }));
    expect(onDateChange).toHaveBeenLastCalledWith('2026-04-02', 'planned');
    expect(announced()).toContain('Planned date set to 4.2');
  });

  it.each([
    ['2026-05-01', '2026-05-01', false],
    ['2026-05-01', '', true],
    ['', '', false],
  ])('resolved %j edited to %j writes: %j', (stored, typed, writes) => {
    const onChange = vi.fn();
    render(<ResolvedDateCell task={task({ resolved_date: stored || null })} onResolvedDateChange={onChange} />);
    fireEvent.click(screen.getByRole('button', { name: /[Rr]esolved/ }));
    const input = screen.getByLabelText('Edit resolved date');
    fireEvent.change(input, { target: { value: typed } });
    fireEvent.keyDown(input, { key: 'Enter' });
    expect(onChange).toHaveBeenCalledTimes(writes ? 1 : 0);
  });

  it.each([
    ['14:30', '14:30:00'],
    ['14:30:15', '14:30:15'],
    ['', null],
  ])('a start time typed as %j is stored as %j', (typed, stored) => {
    const onChange = vi.fn();
    render(<StartTimeCell task={task({ start_time: '00:05:00' })} onStartTimeChange={onChange} />);
    fireEvent.click(screen.getByRole('button', { name: 'Start: 12:05 AM, click to edit' }));
    const input = screen.getByLabelText('Edit start time');
    expect(input).toHaveValue('00:05');
    fireEvent.change(input, { target: { value: typed } });
    fireEvent.keyDown(input, { key: 'Enter' });
    expect(onChange).toHaveBeenCalledWith(stored);
  });
});

describe('title cell', () => {
  afterEach(() => vi.restoreAllMocks());

  it('starts an edit from a typed key, saves on Enter with focus back on the title, and edits again', async () => {
    const onTitleSave = vi.fn();
    render(<TitleCell task={task()} onTitleSave={onTitleSave} />);
    const display = () => screen.getByRole('button', { name: 'Task title. Press Enter to edit.' });
    fireEvent.keyDown(display(), { key: 'R' });
    const input = screen.getByRole<HTMLInputElement>('textbox', { name: 'Task title' });
    expect(input).toHaveFocus();
    expect(input.value).toBe('R');
    expect(input.selectionStart).toBe(1);
    expect(announced()).toContain('Editing Task title');
    fireEvent.change(input, { target: { value: 'Repot the plants' } });
    fireEvent.keyDown(input, { key: 'Enter' });
    await flush();
    expect(onTitleSave).toHaveBeenCalledWith('Repot the plants');
    expect(display()).toHaveFocus();

    fireEvent.keyDown(display(), { key: 'F2' });
    const again = screen.getByRole<HTMLInputElement>('textbox', { name: 'Task title' });
    expect(again.value).toBe('Water the plants');
    fireEvent.keyDown(again, { key: 'Escape' });
    expect(display()).toHaveFocus();
    expect(onTitleSave).toHaveBeenCalledTimes(1);
  });

  it('shows a cut-off title on focus and hides it on Escape or a press elsewhere', () => {
    vi.spyOn(HTMLElement.prototype, 'scrollWidth', 'get').mockReturnValue(400);
    vi.spyOn(HTMLElement.prototype, 'clientWidth', 'get').mockReturnValue(100);
    render(
      <>
        <TitleCell task={task()} onTitleSave={() => {}} />
        <p>elsewhere</p>
      </>,
    );
    const cell = screen.getByRole('button', { name: 'Task title. Press Enter to edit.' });
    const reveal = () => document.querySelector('.title-reveal');
    fireEvent.focus(cell);
    expect(reveal()).toHaveTextContent('Water the plants');
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(reveal()).toBeNull();
    fireEvent.focus(cell);
    fireEvent.pointerDown(cell);
    expect(reveal()).not.toBeNull();
    fireEvent.pointerDown(screen.getByText('elsewhere'));
    expect(reveal()).toBeNull();
  });
});
