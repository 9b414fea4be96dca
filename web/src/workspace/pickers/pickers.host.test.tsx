// The pickers' content against the real domain: the host through the command runner (search
// included) and the browser-only engine where no search is needed.
import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { useEffect, useState } from 'react';
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { announced } from '../../../test/announcements';
import { LOCAL_USER_ID, query } from '../../data';
import { addTextBlocker, getBlockersForTask, type BlockerWithTitle } from '../../domain/blockers';
import { getProject } from '../../domain/projects';
import { rebuildSearchIndex } from '../../domain/search';
import { getDirectTagsForTask, type Tag } from '../../domain/tags';
import { getTask } from '../../domain/task-reads';
import type { Task } from '../../domain/task-record';
import { scenarioEngines, SCENARIO_TIMEOUT } from '../../domain/testing/engines';
import { undoStore } from '../../domain/undo-store';
import { ConditionsPanel, type ConditionRow } from './ConditionsPanel';
import { ProjectPickerPanel } from './ProjectPickerPanel';
import { TAG_ADD_FAILED, TagsEditor } from './TagsEditor';

const listed = () => screen.queryAllByRole('option').map((option) => option.textContent);
const type = (input: HTMLElement, value: string) => fireEvent.change(input, { target: { value } });
const key = (target: Element, name: string) => fireEvent.keyDown(target, { key: name });
const heard = (line: string, politeness: 'polite' | 'assertive' = 'polite') =>
  waitFor(() => expect(announced(politeness)).toContain(line));

for (const engine of scenarioEngines()) {
  describe(`project picker and tags on the ${engine.name} database`, { timeout: SCENARIO_TIMEOUT }, () => {
    beforeAll(() => engine.start(), SCENARIO_TIMEOUT);
    afterAll(() => engine.stop());
    beforeEach(async () => {
      await engine.open('pickers');
      undoStore.clear();
    }, SCENARIO_TIMEOUT);

    it('lists the other projects, offers creation only for a new name and creates one of the task kind', async () => {
      const onProjectChange = vi.fn();
      const onDone = vi.fn();
      render(
        <ProjectPickerPanel
          projectName="Work"
          currentProjectId="p-work"
          taskProjectType="standard"
          onProjectChange={onProjectChange}
          onDone={onDone}
        />,
      );
      const input = screen.getByRole('combobox', { name: 'Project…' });
      await waitFor(() => expect(listed()).toEqual(['Errands', 'Inbox']));
      expect(screen.getByRole('option', { name: 'Inbox' })).toHaveAttribute('data-inbox', 'true');
      await waitFor(() => expect(input).toHaveFocus());

      type(input, 'ERRANDS');
      expect(listed()).toEqual(['Errands']);
      type(input, 'rran');
      expect(listed()).toEqual(['Errands']);
      // The task's own project is not listed, and is not offered anew either.
      type(input, 'work');
      expect(listed()).toEqual([]);
      type(input, 'Ski');
      expect(listed()).toEqual(['Create new project: "Ski"']);
      key(input, 'ArrowDown');
      key(input, 'Enter');

      await waitFor(() => expect(onDone).toHaveBeenCalled());
      const [entry] = undoStore.undoStack;
      expect(entry).toMatchObject({ label: 'Created Ski', entityType: 'project' });
      expect(await getProject(entry?.entityId ?? '')).toMatchObject({ name: 'Ski', project_type: 'standard' });
      expect(onProjectChange).toHaveBeenCalledWith(entry?.entityId);
    });

    it('moves a task back to the Inbox, and offers no such entry in the Inbox', async () => {
      const onProjectChange = vi.fn();
      const { unmount } = render(
        <ProjectPickerPanel projectName="Work" currentProjectId="p-work" taskProjectType="standard" onProjectChange={onProjectChange} onDone={() => {}} />,
      );
      fireEvent.click(await screen.findByRole('button', { name: 'Move to Inbox (clear Work)' }));
      expect(onProjectChange).toHaveBeenCalledWith('p-inbox');
      unmount();
      render(
        <ProjectPickerPanel projectName="Inbox" currentProjectId="p-inbox" taskProjectType="standard" onProjectChange={() => {}} onDone={() => {}} />,
      );
      await waitFor(() => expect(listed()).toEqual(['Errands', 'Work']));
      expect(screen.queryByRole('button', { name: /Move to Inbox/ })).toBeNull();
    });

    it('offers a routine item only routines, and says so when there are no others', async () => {
      render(
        <ProjectPickerPanel projectName="Morning" currentProjectId="p-morning" taskProjectType="routine" onProjectChange={() => {}} onDone={() => {}} />,
      );
      await screen.findByText('No other Routines — type a name to create another one.');
      type(screen.getByRole('combobox'), 'e');
      expect(listed()).toEqual(['Create new project: "e"']);
    });

    function TagsHarness({ taskId }: { taskId: string }) {
      const [tags, setTags] = useState<Tag[]>([]);
      return (
        <>
          <TagsEditor taskId={taskId} tags={[{ id: 'tag-home', name: 'home' }]} onTagsChanged={setTags} />
          <output>{tags.map((t) => t.name).sort().join(',')}</output>
        </>
      );
    }

    it('adds an existing tag, creates and adds a new one, and removes one, each undoable', async () => {
      render(<TagsHarness taskId="t-plan" />);
      const input = screen.getByRole('textbox', { name: 'Add tag...' });
      await waitFor(() => expect(listed()).toEqual(['urgent']));
      type(input, 'URGENT');
      key(input, 'Enter');
      await heard('Tagged: urgent');
      await waitFor(() => expect(screen.getByRole('status')).toHaveTextContent('home,urgent'));

      type(input, ' Errand ');
      key(input, 'Enter');
      await heard('Created and tagged: errand');
      await waitFor(() => expect(screen.getByRole('status')).toHaveTextContent('errand,home,urgent'));

      fireEvent.click(screen.getByRole('button', { name: 'Remove tag home' }));
      await heard('Removed tag: home');
      await waitFor(() => expect(screen.getByRole('status')).toHaveTextContent('errand,urgent'));
      expect(undoStore.undoStack.map((e) => e.label)).toEqual([
        'Untagged task',
        'Tagged task',
        'Created tag errand',
        'Tagged task',
      ]);
      await act(() => undoStore.undo());
      expect((await getDirectTagsForTask('t-plan')).map((t) => t.name).sort()).toEqual(['errand', 'home', 'urgent']);
    });

    it('announces a failing add and changes nothing', async () => {
      render(<TagsHarness taskId="t-missing" />);
      const input = screen.getByRole('textbox', { name: 'Add tag...' });
      await waitFor(() => expect(listed()).toEqual(['urgent']));
      key(input, 'ArrowDown');
      key(document.activeElement as Element, 'Enter');
      await heard(TAG_ADD_FAILED, 'assertive');
      expect(undoStore.undoStack).toEqual([]);
    });
  });
}

const [searchEngine] = scenarioEngines({ needsSearch: true });

describe.skipIf(!searchEngine)('conditions on the host database', { timeout: SCENARIO_TIMEOUT }, () => {
  const engine = searchEngine!;
  beforeAll(() => engine.start(), SCENARIO_TIMEOUT);
  afterAll(() => engine.stop());
  beforeEach(async () => {
    await engine.open('pickers');
    await rebuildSearchIndex();
    undoStore.clear();
  }, SCENARIO_TIMEOUT);

  function ConditionsHarness({ taskId }: { taskId: string }) {
    const [task, setTask] = useState<Task | null>(null);
    const [blockers, setBlockers] = useState<BlockerWithTitle[]>([]);
    const [openRow, setOpenRow] = useState<ConditionRow>(null);
    const reload = () => void getTask(taskId).then(setTask);
    const refreshBlockers = async () => setBlockers(await getBlockersForTask(taskId));
    useEffect(() => {
      void getTask(taskId).then(setTask);
      void getBlockersForTask(taskId).then(setBlockers);
    }, [taskId]);
    if (!task) return null;
    return (
      <ConditionsPanel
        task={task}
        blockers={blockers}
        refreshBlockers={refreshBlockers}
        onReload={reload}
        openRow={openRow}
        onOpenRowChange={setOpenRow}
      />
    );
  }

  const blockerRows = () =>
    query<{ blocker_task_id: string | null; blocker_text: string | null }>('tasks.select_task_blockers_3', ['t-plan']);

  it('searches from two characters, offers five tasks, disables the task and its circle, and adds blockers', async () => {
    render(<ConditionsHarness taskId="t-plan" />);
    fireEvent.click(await screen.findByRole('switch', { name: 'Blocked: off. Click to toggle.' }));
    const input = await screen.findByRole('textbox', { name: 'Search tasks or type reason...' });
    await waitFor(() => expect(input).toHaveFocus());

    type(input, 'pa');
    type(input, ' p ');
    await new Promise((resolve) => setTimeout(resolve, 300));
    expect(listed()).toEqual([]);

    type(input, 'pa');
    await waitFor(() => expect(listed()).toHaveLength(5));
    expect(listed()).not.toContain('Pa stretches');

    type(input, 'Pa');
    type(input, 'Pay');
    const pay = await screen.findByRole('option', { name: 'Pay deposit' });
    expect(pay).toHaveAttribute('aria-disabled', 'true');
    type(input, 'Plan');
    expect(await screen.findByRole('option', { name: 'Plan trip' })).toHaveAttribute('aria-disabled', 'true');

    type(input, 'paint');
    await screen.findByRole('option', { name: 'Paint fence' });
    key(input, 'ArrowDown');
    key(document.activeElement as Element, 'Enter');
    await heard('Blocked by: Paint fence');
    type(input, 'visa paperwork');
    key(input, 'Enter');
    await heard('Blocked: visa paperwork');
    await screen.findByRole('button', { name: 'Remove visa paperwork' });
    expect(screen.getByRole('switch', { name: 'Blocked: on. Click to toggle.' })).toBeInTheDocument();
    const editor = screen.getByTestId('blocker-editor');
    expect(within(editor).getByText('Task')).toBeInTheDocument();
    expect(await blockerRows()).toMatchObject([{ blocker_task_id: 't-pa1' }, { blocker_text: 'visa paperwork' }]);
  });

  it('turns Blocked off in one step, one undo entry per blocker', async () => {
    await addTextBlocker('t-pay', 'bank holiday');
    render(<ConditionsHarness taskId="t-pay" />);
    const panel = await screen.findByTestId('conditions-panel');
    fireEvent.click(await within(panel).findByRole('switch', { name: 'Blocked: on. Click to toggle.' }));
    await heard('Blocked condition cleared');
    expect(await getBlockersForTask('t-pay')).toEqual([]);
    expect(undoStore.undoStack.map((e) => e.label)).toEqual(['Removed blocker', 'Removed blocker']);
    await act(() => undoStore.undo());
    expect(await getBlockersForTask('t-pay')).toHaveLength(1);
    await act(() => undoStore.undo());
    expect(await getBlockersForTask('t-pay')).toHaveLength(2);
  });

  it('sets and clears waiting for, and flips needs breakdown', async () => {
    render(<ConditionsHarness taskId="t-plan" />);
    fireEvent.click(await screen.findByRole('switch', { name: 'Waiting for…: off. Click to toggle.' }));
    const input = await screen.findByRole('textbox', { name: 'Waiting for' });
    await waitFor(() => expect(input).toHaveFocus());
    type(input, '  the travel agent ');
    key(input, 'Enter');
    fireEvent.blur(input);
    await heard('Waiting for: the travel agent');
    await screen.findByRole('switch', { name: 'Waiting for…: on. Click to toggle.' });
    expect(announced().filter((line) => line.startsWith('Waiting'))).toEqual(['Waiting for: the travel agent']);

    fireEvent.click(screen.getByRole('switch', { name: 'Waiting for…: on. Click to toggle.' }));
    await heard('Waiting cleared');
    fireEvent.click(screen.getByRole('switch', { name: 'Needs breakdown: off. Click to toggle.' }));
    await heard('Marked as needs breakdown');
    await screen.findByRole('switch', { name: 'Needs breakdown: on. Click to toggle.' });
    const [row] = await query<{ waiting_for: string | null; needs_breakdown: number }>('task_row_restore.select_tasks_by_ids', [
      LOCAL_USER_ID,
      't-plan',
    ]);
    expect(row).toMatchObject({ waiting_for: null, needs_breakdown: 1 });
  });
});
