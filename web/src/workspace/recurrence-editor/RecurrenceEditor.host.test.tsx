// The recurrence editor writing through the task module on the real host. Clock: Wednesday 2024-03-06.
import { render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useEffect, useState } from 'react';
import { describe, expect, it } from 'vitest';
import { createTask } from '../../domain/task-creation';
import { updateTask } from '../../domain/task-editing';
import { getTask } from '../../domain/task-reads';
import type { VisibleTask } from '../../domain/task-record';
import { hostEngine, hostEngineReady, SCENARIO_TIMEOUT } from '../../domain/testing/engines';
import { useFixtureDatabase } from '../../domain/testing/pinned-scenario';
import { RecurrenceEditor } from './RecurrenceEditor';
import { saveTaskSchedule } from './schedule';

const engine = hostEngine();

function EditedTask({ taskId, popoverMode, isRoutine = false }: { taskId: string; popoverMode: boolean; isRoutine?: boolean }) {
  const [task, setTask] = useState<VisibleTask | null>(null);
  useEffect(() => {
    void getTask(taskId).then(setTask);
  }, [taskId]);
  if (!task) return null;
  return (
    <>
      <RecurrenceEditor
        recurrenceRule={task.recurrence_rule}
        plannedDate={task.planned_date}
        dueDate={task.due_date}
        popoverMode={popoverMode}
        isRoutine={isRoutine}
        onCommit={(change) => {
          void saveTaskSchedule(task, change, { isRoutine })
            .then(() => getTask(taskId))
            .then(setTask);
        }}
      />
      <button type="button">Elsewhere</button>
    </>
  );
}

const announced = () => [...document.querySelectorAll('[data-slot="announcer"] [aria-live="polite"] > div')].map((line) => line.textContent);

async function stored(id: string) {
  const task = await getTask(id);
  return { rule: task?.recurrence_rule ? JSON.parse(task.recurrence_rule) : null, type: task?.task_type, planned: task?.planned_date, due: task?.due_date };
}

async function newTask(projectId = 'p-work', dates: { planned_date?: string } = {}) {
  return (await createTask({ title: 'Water plants', project_id: projectId, ...dates })).data.id;
}

describe.skipIf(!hostEngineReady)('the recurrence editor on the host', { timeout: SCENARIO_TIMEOUT }, () => {
  useFixtureDatabase(engine, 'base');

  it('in the grid popover: a weekday makes the task recur from its next day, Remove clears rule and dates', async () => {
    const id = await newTask();
    const user = userEvent.setup();
    render(<EditedTask taskId={id} popoverMode />);
    await user.click(await screen.findByRole('button', { name: 'Monday' }));
    await waitFor(async () =>
      expect(await stored(id)).toEqual({
        rule: { type: 'weekly', days_of_week: [1], start_date: '2024-03-06', version: 1 },
        type: 'recurring',
        planned: null,
        due: '2024-03-11',
      }),
    );
    expect(screen.getByRole('button', { name: 'Monday' })).toHaveAttribute('aria-pressed', 'true');
    await waitFor(() => expect(announced()).toContain('Every Monday'));

    await user.click(screen.getByRole('button', { name: 'Friday' }));
    await waitFor(async () => expect((await stored(id)).rule?.days_of_week).toEqual([1, 5]));
    expect(screen.getByTestId('recurrence-editor')).toHaveTextContent('Every Monday and Friday');

    await user.click(screen.getByRole('button', { name: 'Remove' }));
    await waitFor(async () => expect(await stored(id)).toEqual({ rule: null, type: 'one_off', planned: null, due: null }));
    await waitFor(() => expect(announced()).toContain('Recurrence removed'));
  });

  it('an interval of 2 weeks is a custom rule; leaving the number commits it', async () => {
    const id = await newTask();
    const user = userEvent.setup();
    render(<EditedTask taskId={id} popoverMode />);
    await user.click(await screen.findByRole('button', { name: 'Monday' }));
    const interval = screen.getByRole('spinbutton', { name: 'Repeat every' });
    await user.clear(interval);
    await user.type(interval, '2');
    await user.tab();
    await waitFor(async () => expect((await stored(id)).rule).toMatchObject({ type: 'custom', interval: 2, interval_unit: 'weeks' }));
    await waitFor(() => expect(announced()).toContain('Every 2 weeks'));
    expect(screen.getByRole('button', { name: 'Monday' })).toHaveAttribute('aria-pressed', 'true');
  });

  it('refuses a days list with no valid day and saves the valid ones of a mixed list', async () => {
    const id = await newTask();
    const user = userEvent.setup();
    render(<EditedTask taskId={id} popoverMode />);
    await user.selectOptions(await screen.findByRole('combobox', { name: 'Repeat unit' }), 'month');
    const days = screen.getByRole('textbox', { name: 'Days of the month' });
    await user.type(days, '40{Enter}');
    expect(screen.getByRole('alert')).toHaveTextContent('Enter one or more comma-separated days between 1 and 31.');
    expect(days).toHaveAttribute('aria-invalid', 'true');
    expect((await stored(id)).rule).toBeNull();
    await user.clear(days);
    expect(screen.queryByRole('alert')).toBeNull();
    await user.type(days, '15, 40, x, 1{Enter}');
    await waitFor(async () => expect((await stored(id)).rule).toMatchObject({ type: 'monthly_days', days_of_month: [1, 15] }));
    expect(days).toHaveValue('1, 15');
  });

  it('a routine item may repeat on the same day as the previous one', async () => {
    const id = await newTask('p-routine');
    const user = userEvent.setup();
    render(<EditedTask taskId={id} popoverMode isRoutine />);
    await user.click(await screen.findByRole('button', { name: 'Spaced' }));
    await user.selectOptions(screen.getByRole('combobox', { name: 'Repeat unit' }), 'day');
    const interval = screen.getByRole('spinbutton', { name: 'Repeat every' });
    await user.clear(interval);
    await user.type(interval, '0');
    await user.tab();
    await waitFor(async () =>
      expect((await stored(id)).rule).toMatchObject({ type: 'completion', interval: 0, interval_unit: 'days', day_preference: 'any' }),
    );
    await waitFor(() => expect(announced()).toContain('Same day as previous'));
    expect(screen.queryByRole('group', { name: 'Schedule on' })).toBeNull();
    expect(screen.queryByRole('radiogroup', { name: 'Ends' })).toBeNull();
  });

  it('on the task page Escape puts back the rule and dates from before opening; leaving saves', async () => {
    const id = await newTask('p-work', { planned_date: '2024-03-20' });
    const user = userEvent.setup();
    render(<EditedTask taskId={id} popoverMode={false} />);
    await user.click(await screen.findByRole('button', { name: 'Add recurrence' }));
    await user.click(screen.getByRole('button', { name: 'Tuesday' }));
    await waitFor(async () => expect(await stored(id)).toMatchObject({ planned: '2024-03-12', due: null }));
    await user.keyboard('{Escape}');
    await waitFor(async () => expect(await stored(id)).toEqual({ rule: null, type: 'one_off', planned: '2024-03-20', due: null }));
    expect(screen.queryByRole('button', { name: 'Done' })).toBeNull();
    // The row's reload after the write redraws the button; focus must land on the redrawn one.
    await waitFor(() => expect(screen.getByRole('button', { name: 'Add recurrence' })).toHaveFocus());

    await user.keyboard('{Enter}');
    await user.click(screen.getByRole('button', { name: 'Thursday' }));
    await user.click(screen.getByRole('button', { name: 'Elsewhere' }));
    await waitFor(async () => expect(await stored(id)).toMatchObject({ rule: { days_of_week: [4] }, planned: '2024-03-07' }));
    expect(screen.queryByRole('button', { name: 'Done' })).toBeNull();
    expect(await screen.findByRole('button', { name: 'Edit recurrence' })).toHaveAttribute('aria-pressed', 'true');
    expect(screen.getByRole('button', { name: 'Every Thursday' })).toBeVisible();
  });

  it('opens on a stored rule with its controls set', async () => {
    const id = await newTask();
    await updateTask(id, { task_type: 'recurring', recurrence_rule: JSON.stringify({ type: 'monthly_weekday', ordinals: [{ ordinal: 'last', day_of_week: 5 }], start_date: '2024-03-06' }) });
    render(<EditedTask taskId={id} popoverMode />);
    expect(await screen.findByText('On the last Friday of each month')).toBeVisible();
    expect(screen.getByRole('combobox', { name: 'Which week' })).toHaveValue('last');
    expect(screen.getByRole('combobox', { name: 'Day of week' })).toHaveValue('5');
  });
});
