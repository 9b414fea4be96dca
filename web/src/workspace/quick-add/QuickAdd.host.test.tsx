// Quick add on the real host through the command runner, from the keyboard.
import { render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { LOCAL_USER_ID, systemMutate } from '../../data';
import { isOrderKey } from '../../domain/order-keys';
import { getDirectTagsForTask } from '../../domain/tags';
import { getTasksForDailyView, getTasksForProject } from '../../domain/task-reads';
import { hostEngine, hostEngineReady, SCENARIO_TIMEOUT } from '../../domain/testing/engines';
import { useFixtureDatabase } from '../../domain/testing/pinned-scenario';
import { undoStore } from '../../domain/undo-store';
import { QuickAdd } from './QuickAdd';

const engine = hostEngine();

function setUp(props: Partial<Parameters<typeof QuickAdd>[0]> = {}) {
  const onTaskCreated = vi.fn<(ids: string[]) => void>();
  render(
    <>
      <QuickAdd defaultProjectId="p-inbox" onTaskCreated={onTaskCreated} {...props} />
      <button type="button">Next on the page</button>
    </>,
  );
  return { user: userEvent.setup(), input: screen.getByRole('textbox'), onTaskCreated };
}

/** A top-level task of p-work with the given tree and flat keys, as another program might write it. */
const storedTask = (id: string, treeKey: string, flatKey: string) =>
  systemMutate('tasks.insert_into_tasks', [
    id, LOCAL_USER_ID, 'p-work', null, id, null, 'active', null, 'one_off', null, null, null, 0, 0, null, null, null, treeKey, flatKey, null, null,
  ]);

const titles = async (projectId: string) => (await getTasksForProject(projectId)).map((task) => task.title);

describe.skipIf(!hostEngineReady)('quick add on the host', { timeout: SCENARIO_TIMEOUT }, () => {
  useFixtureDatabase(engine, 'base');

  it('saves a line with its project, tag and flag, and puts one undo entry on the stack without a toast', async () => {
    undoStore.clear();
    const { user, input, onTaskCreated } = setUp();
    await user.type(input, 'Buy milk #work @Shop @shop ^needs_breakdown{Enter}');
    expect(screen.getByRole('list', { name: 'queued tasks' })).toHaveTextContent('Buy milk #work @Shop @shop ^needs_breakdown');
    expect(screen.getByRole('alert')).toHaveTextContent('1 task queued · Enter on blank to submit');
    await user.keyboard('{Enter}');
    await waitFor(() => expect(onTaskCreated).toHaveBeenCalledTimes(1));
    const [task] = await getTasksForProject('p-work');
    expect(task).toMatchObject({ title: 'Buy milk', needs_breakdown: 1 });
    expect((await getDirectTagsForTask(task?.id ?? '')).map((tag) => tag.name)).toEqual(['shop']);
    expect(onTaskCreated).toHaveBeenCalledWith([task?.id]);
    expect(input).toHaveFocus();
    expect(input).toHaveValue('');
    expect(undoStore.undoStack.map((entry) => entry.label)).toEqual(['Added Buy milk']);
  });

  it('keeps a project name that matches nothing in the title, says so, and refuses an empty title', async () => {
    const { user, input, onTaskCreated } = setUp();
    // The status text lives for 150 ms only, so every text it shows is recorded.
    const status = screen.getByRole('status');
    const shown: string[] = [];
    new MutationObserver(() => shown.push(status.textContent ?? '')).observe(status, { childList: true, subtree: true, characterData: true });
    await user.type(input, 'Plan trip #nowhere{Enter}#Home{Enter}Call mum{Enter}{Enter}');
    await waitFor(() => expect(onTaskCreated).toHaveBeenCalledTimes(1));
    expect(await titles('p-inbox')).toEqual(['Plan trip #nowhere', 'Call mum']);
    expect(await titles('p-home')).toEqual([]);
    const alert = screen.getByRole('alert');
    expect(alert).toHaveTextContent("Saved as typed — no project matched 'nowhere'.");
    expect(alert).toHaveTextContent('Please add a name for your task');
    await waitFor(() => expect(shown).toContain('2 tasks added'));
    await user.keyboard('x');
    expect(alert).not.toHaveTextContent('Saved as typed');
  });

  it('makes a subtask of the entry before with Tab, in that entry\'s project, and Backspace brings an entry back', async () => {
    const { user, input, onTaskCreated } = setUp();
    await user.type(input, 'Pack #work{Enter}');
    await user.keyboard('{Tab}');
    expect(screen.getByRole('textbox', { name: 'New subtask' })).toHaveFocus();
    await user.type(input, 'Socks{Enter}');
    expect(screen.getByRole('list', { name: 'queued tasks' })).toHaveTextContent('↳ Socks');
    await user.keyboard('{Backspace}');
    expect(input).toHaveValue('Socks');
    expect(screen.getByRole('textbox', { name: 'New subtask' })).toBe(input);
    await user.type(input, ' and shoes{Enter}{Enter}');
    await waitFor(() => expect(onTaskCreated).toHaveBeenCalledTimes(1));
    const tasks = await getTasksForProject('p-work');
    const parent = tasks.find((task) => task.title === 'Pack');
    expect(tasks.find((task) => task.title === 'Socks and shoes')?.parent_task_id).toBe(parent?.id);
    expect(screen.getByRole('textbox', { name: 'New task' })).toBe(input);
  });

  it('Escape throws the queue away; leaving the field saves it', async () => {
    const { user, input, onTaskCreated } = setUp();
    await user.type(input, 'Forget me{Enter}half typed');
    await user.keyboard('{Escape}');
    expect(input).toHaveValue('');
    expect(screen.queryByRole('list', { name: 'queued tasks' })).toBeNull();
    await user.type(input, 'Keep me{Enter}and me');
    await user.tab();
    await waitFor(() => expect(onTaskCreated).toHaveBeenCalledTimes(1));
    expect(await titles('p-inbox')).toEqual(['Keep me', 'and me']);
    expect(screen.getByRole('button', { name: 'Next on the page' })).toHaveFocus();
  });

  it.each([
    { tree: 'zw0-000001', flat: 'a6' },
    { tree: 'a6', flat: 'zw0-000001' },
    { tree: 'a~', flat: 'b0' },
  ])('adds after the last key that parses when a sibling holds tree key $tree and flat key $flat', async ({ tree, flat }) => {
    await storedTask('valid', 'a5', 'a5');
    await storedTask('odd', tree, flat);
    const { user, input, onTaskCreated } = setUp();
    await user.type(input, 'After them #work{Enter}{Enter}');
    await waitFor(() => expect(onTaskCreated).toHaveBeenCalledTimes(1));
    expect(screen.queryByRole('alert')?.textContent ?? '').not.toMatch(/Unable to save/);
    const added = (await getTasksForProject('p-work')).find((task) => task.title === 'After them');
    const greatestValid = (key: string) => (isOrderKey(key) && key > 'a5' ? key : 'a5');
    for (const [key, neighbour] of [
      [added?.tree_position ?? '', tree],
      [added?.flat_position ?? '', flat],
    ] as const) {
      expect(isOrderKey(key), key).toBe(true);
      expect(key > greatestValid(neighbour)).toBe(true);
    }
  });

  it('puts new tasks at the end of today in the order typed', async () => {
    const { user, input, onTaskCreated } = setUp({ addToDaily: true });
    await user.type(input, 'Earlier{Enter}{Enter}');
    await waitFor(() => expect(onTaskCreated).toHaveBeenCalledTimes(1));
    await user.type(input, 'One{Enter}Two{Enter}{Enter}');
    await waitFor(() => expect(onTaskCreated).toHaveBeenCalledTimes(2));
    const daily = await getTasksForDailyView();
    expect(daily.map((task) => task.title)).toEqual(['Earlier', 'One', 'Two']);
    const [earlier, one, two] = daily.map((task) => task.daily_position ?? '');
    expect(earlier! < one! && one! < two!).toBe(true);
  });

  it('names the input after the parent the screen chose, and Escape on an empty line lets it go', async () => {
    const onClearParent = vi.fn();
    const { user, input } = setUp({ parentTaskId: 'none-yet', parentTaskTitle: 'Trip', onClearParent });
    expect(input).toHaveAccessibleName('New subtask of Trip');
    expect(input).toHaveAttribute('placeholder', 'Add a subtask to Trip... (Enter for new line)');
    await user.click(input);
    await user.keyboard('{Escape}');
    expect(onClearParent).toHaveBeenCalledTimes(1);
  });

  it('shows how far a long queue has come while it saves, and takes the count away when done', async () => {
    const { user, input, onTaskCreated } = setUp();
    const lines = Array.from({ length: 20 }, (_, i) => `Line ${i + 1}`);
    for (const line of lines) await user.type(input, `${line}{Enter}`);
    await user.keyboard('{Enter}');
    const bar = await screen.findByRole('progressbar', { name: 'Saving tasks' });
    expect(bar).toHaveAttribute('max', '20');
    expect(screen.getByText(/^\d+ of 20 saved$/)).toBeInTheDocument();
    await waitFor(() => expect(onTaskCreated).toHaveBeenCalledTimes(1));
    expect(screen.queryByRole('progressbar')).not.toBeInTheDocument();
    expect(await titles('p-inbox')).toEqual(expect.arrayContaining(lines));
  });
});
