// Tree drops written on the real host: keys stay unique among the new siblings, undo takes the move back.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { createProject } from '../../domain/projects';
import { hostEngine, hostEngineReady } from '../../domain/testing/engines';
import { useFixtureDatabase } from '../../domain/testing/pinned-scenario';
import { getTaskTree, type TaskTreeNode } from '../../domain/task-tree';
import { createTask } from '../../domain/task-creation';
import { getTask } from '../../domain/task-reads';
import { undoStore } from '../../domain/undo-store';
import { useToastStore } from '../../shell/notices/toast-store';
import { planDrop } from './tree-drop';
import { CIRCULAR_MOVE_MESSAGE, runDropPlan } from './use-tree-drag';

const engine = hostEngine();

async function garden() {
  const project = (await createProject({ name: 'Garden' })).data;
  const add = async (title: string, parent?: string) =>
    (await createTask({ title, project_id: project.id, ...(parent ? { parent_task_id: parent } : {}) })).data;
  const beds = await add('Plant the beds');
  const dig = await add('Dig the soil', beds.id);
  const sow = await add('Sow the seeds', beds.id);
  const fence = await add('Mend the fence');
  return { project, beds, dig, sow, fence };
}

const outline = (nodes: readonly TaskTreeNode[]): string[] =>
  nodes.flatMap((node) => [`${node.depth}:${node.title}`, ...outline(node.children)]);
const titleOf = () => '';

describe.skipIf(!hostEngineReady)('tree drops on the host', () => {
  useFixtureDatabase(engine, 'empty');
  afterEach(() => {
    undoStore.clear();
    useToastStore.setState({ current: null, queue: [] });
  });

  it('a drop into a parent moves the task under it with its own key, and one undo restores the parent', async () => {
    const { project, beds, fence } = await garden();
    const before = await getTask(fence.id);
    const nodes = await getTaskTree(project.id);
    const expand = vi.fn();
    const changed = await runDropPlan(planDrop(nodes, new Set([beds.id]), fence.id, { taskId: beds.id, zone: 'child' }), titleOf, expand);
    expect(changed).toBe(true);
    expect(expand).toHaveBeenCalledWith(beds.id);
    const moved = await getTask(fence.id);
    expect(moved?.parent_task_id).toBe(beds.id);
    expect(moved?.tree_position).toBe(before?.tree_position);
    expect(outline(await getTaskTree(project.id)).filter((line) => line.startsWith('1:'))).toContain('1:Mend the fence');
    expect(undoStore.undoStack.at(-1)?.label).toBe('Moved Mend the fence');

    await undoStore.undo();
    const back = await getTask(fence.id);
    expect([back?.parent_task_id, back?.tree_position]).toEqual([null, before?.tree_position]);
  });

  it('a drop above a row of another list moves the task there, between the two rows', async () => {
    const { project, beds, sow, fence } = await garden();
    const nodes = await getTaskTree(project.id);
    const plan = planDrop(nodes, new Set([beds.id]), fence.id, { taskId: sow.id, zone: 'above' });
    await runDropPlan(plan, titleOf, () => {});
    expect(outline(await getTaskTree(project.id))).toEqual(['0:Plant the beds', '1:Dig the soil', '1:Mend the fence', '1:Sow the seeds']);
    await undoStore.undo();
    expect(outline(await getTaskTree(project.id))).toEqual(['0:Plant the beds', '1:Dig the soil', '1:Sow the seeds', '0:Mend the fence']);
  });

  it('a move the task module refuses shows the circular-reference toast and writes nothing', async () => {
    const { project, beds, dig } = await garden();
    const changed = await runDropPlan({ kind: 'child', taskId: beds.id, parentId: dig.id, parentTitle: 'Dig the soil' }, titleOf, () => {});
    expect(changed).toBe(false);
    expect(useToastStore.getState().current?.message).toBe(CIRCULAR_MOVE_MESSAGE);
    expect(outline(await getTaskTree(project.id))).toEqual(['0:Plant the beds', '1:Dig the soil', '1:Sow the seeds', '0:Mend the fence']);
    expect(undoStore.undoStack).toHaveLength(0);
  });
});
