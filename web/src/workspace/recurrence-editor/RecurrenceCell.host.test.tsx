// The Repeat cell over routine items and the grid's selection, on the real host.
import { render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { createTask } from '../../domain/task-creation';
import { getTask } from '../../domain/task-reads';
import { hostEngine, hostEngineReady, SCENARIO_TIMEOUT } from '../../domain/testing/engines';
import { useFixtureDatabase } from '../../domain/testing/pinned-scenario';
import { RecurrenceCell } from './RecurrenceCell';

const engine = hostEngine();

async function routineItems(titles: readonly string[]): Promise<string[]> {
  const ids: string[] = [];
  for (const title of titles) ids.push((await createTask({ title, project_id: 'p-routine' })).data.id);
  return ids;
}

async function rulesOf(ids: readonly string[]) {
  return Promise.all(ids.map(async (id) => JSON.parse((await getTask(id))?.recurrence_rule ?? 'null')?.days_of_week ?? null));
}

async function cellFor(id: string, selectedIds: ReadonlySet<string>) {
  const task = await getTask(id);
  if (!task) throw new Error('no task');
  const onSelectionApplied = vi.fn<(ids: readonly string[]) => void>();
  render(<RecurrenceCell ruleJson={task.recurrence_rule} isRoutine task={task} selectedIds={selectedIds} onSelectionApplied={onSelectionApplied} />);
  return { user: userEvent.setup(), onSelectionApplied };
}

describe.skipIf(!hostEngineReady)('the Repeat cell of routine items', { timeout: SCENARIO_TIMEOUT }, () => {
  useFixtureDatabase(engine, 'base');

  it('gives the rule to the whole selection when the item is part of it, without asking', async () => {
    const [a, b, c, d] = await routineItems(['Stretch', 'Make the bed', 'Read', 'Walk']);
    const { user, onSelectionApplied } = await cellFor(a!, new Set([a!, b!, c!]));
    await user.click(screen.getByRole('button', { name: 'Add recurrence' }));
    await user.click(screen.getByRole('button', { name: 'Monday' }));
    await waitFor(async () => expect(await rulesOf([a!, b!, c!, d!])).toEqual([[1], [1], [1], null]));
    await user.keyboard('{Escape}');
    expect(screen.queryByRole('dialog', { name: 'Apply this schedule to all selected tasks?' })).toBeNull();
    expect(onSelectionApplied).toHaveBeenCalledWith(expect.arrayContaining([a, b, c]));
  });

  it('asks first for an item outside the selection, and "Just this task" leaves the others alone', async () => {
    const [a, b, c, d] = await routineItems(['Stretch', 'Make the bed', 'Read', 'Walk']);
    const { user } = await cellFor(d!, new Set([a!, b!, c!]));
    await user.click(screen.getByRole('button', { name: 'Add recurrence' }));
    await user.click(screen.getByRole('button', { name: 'Tuesday' }));
    expect(await rulesOf([a!, b!, c!, d!])).toEqual([null, null, null, null]);
    await user.keyboard('{Escape}');
    const question = await screen.findByRole('dialog', { name: 'Apply this schedule to all selected tasks?' });
    expect(question).toHaveTextContent('This will also change 3 other tasks.');
    await waitFor(() => expect(screen.getByRole('button', { name: 'Just this task' })).toHaveFocus());
    await user.keyboard('{Enter}');
    await waitFor(async () => expect(await rulesOf([a!, b!, c!, d!])).toEqual([null, null, null, [2]]));
  });

  it('"Apply to selected" gives the rule to the item and the whole selection', async () => {
    const [a, b, d] = await routineItems(['Stretch', 'Make the bed', 'Walk']);
    const { user, onSelectionApplied } = await cellFor(d!, new Set([a!, b!]));
    await user.click(screen.getByRole('button', { name: 'Add recurrence' }));
    await user.click(screen.getByRole('button', { name: 'Friday' }));
    await user.keyboard('{Escape}');
    expect(await screen.findByRole('dialog', { name: 'Apply this schedule to all selected tasks?' })).toHaveTextContent(
      'This will also change 2 other tasks.',
    );
    await user.click(screen.getByRole('button', { name: 'Apply to selected' }));
    await waitFor(async () => expect(await rulesOf([a!, b!, d!])).toEqual([[5], [5], [5]]));
    await waitFor(() => expect(onSelectionApplied).toHaveBeenCalledWith(expect.arrayContaining([a, b, d])));
  });
});
