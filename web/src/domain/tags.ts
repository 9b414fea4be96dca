/** Tags: lower-case labels on tasks and projects, with their order and two per-tag flags. */
import { z } from 'zod';
import { captureNow, LOCAL_USER_ID, mutate, query, uuidv7, type ExecuteOperationName, type MutateResult, type Operation, type Row } from '../data';
import { positionAfterAll } from './positions';
import { applySingleChange } from './single-change';
import { findViewsReferencing, recordBrokenTerms } from './saved-views';
import { buildJunctionRowRecreateOp, captureJunctionRows, type JunctionTable } from './tag-junction-restore';

export interface Tag extends Row {
  id: string;
  user_id: string;
  name: string;
  position: string;
  inheritable: number | null;
  show_in_sidebar: number;
  created_at: string;
  updated_at: string | null;
  deleted_at: string | null;
}

export type TagWithTask = Tag & { task_id: string };

type Flag = 0 | 1 | boolean;

const flag = (value: Flag): 0 | 1 => (value === true || value === 1 ? 1 : 0);

function normalizeTagName(name: string): string {
  return name.trim().toLowerCase();
}

export function getTags(): Promise<Tag[]> {
  return query<Tag>('tags.select_tags', [LOCAL_USER_ID]);
}

export function getDirectTagsForTask(taskId: string): Promise<Tag[]> {
  return query<Tag>('tags.select_tags_9', [taskId, LOCAL_USER_ID]);
}

export function getTagsForProject(projectId: string): Promise<Tag[]> {
  return query<Tag>('tags.select_tags_10', [projectId, LOCAL_USER_ID]);
}

function tagsByTask(rows: readonly TagWithTask[]): Map<string, TagWithTask[]> {
  const byTask = new Map<string, TagWithTask[]>();
  for (const row of rows) {
    const list = byTask.get(row.task_id) ?? [];
    list.push(row);
    byTask.set(row.task_id, list);
  }
  return byTask;
}

export async function getTagsForTasks(taskIds: readonly string[]): Promise<Map<string, TagWithTask[]>> {
  if (taskIds.length === 0) return new Map();
  return tagsByTask(await query<TagWithTask>('tags.select_tags_11', [...taskIds, LOCAL_USER_ID]));
}

/** The tags of a project's live tasks, archived ones included: those of its list rows, read without their ids. */
export async function getTagsForProjectTasks(projectId: string): Promise<Map<string, TagWithTask[]>> {
  return tagsByTask(await query<TagWithTask>('tags.select_project_task_tags', [projectId, LOCAL_USER_ID]));
}

export async function searchTags(text: string): Promise<Tag[]> {
  const needle = normalizeTagName(text);
  if (needle === '') return [];
  const escaped = needle.replace(/[\\%_]/g, (c) => `\\${c}`);
  return query<Tag>('tags.select_tags_12', [LOCAL_USER_ID, `%${escaped}%`, `${escaped}%`]);
}

async function storedTag(tagId: string): Promise<Tag> {
  const [tag] = await query<Tag>('tags.select_tags_5', [tagId, LOCAL_USER_ID]);
  if (!tag) throw new Error('Tag not found');
  return tag;
}

const nameCheck = z.object({ name: z.string().min(1) });

type TagFlags = { inheritable?: Flag; show_in_sidebar?: Flag };

/** The insert of a new tag's row, once its place among the tags is known; `name` as given to createTag. */
export function newTagInsert(id: string, name: string, position: string, options: TagFlags = {}): Operation {
  const inheritable = flag(options.inheritable ?? 1);
  const showInSidebar = flag(options.show_in_sidebar ?? 1);
  return { operationId: 'tags.insert_into_tags', params: [id, LOCAL_USER_ID, normalizeTagName(name), position, inheritable, showInSidebar] };
}

export async function createTag(name: string, options: TagFlags = {}): Promise<MutateResult<Tag>> {
  const normalized = normalizeTagName(name);
  if (normalized === '') throw new Error('Tag name cannot be empty');
  const existing = await query('tags.select_tags_3', [LOCAL_USER_ID, normalized]);
  if (existing.length > 0) throw new Error(`Tag "${normalized}" already exists`);
  const id = uuidv7();
  const tags = await getTags();
  const position = positionAfterAll(tags.map((t) => t.position));
  return mutate({
    schema: nameCheck,
    data: { name: normalized },
    label: `Created tag ${normalized}`,
    entityType: 'tag',
    entityId: id,
    toastClass: 'add',
    async perform(input, db) {
      const insert = newTagInsert(id, input.name, position, options);
      await db.execute(insert.operationId, insert.params);
      const [row] = await db.select<Tag>('tags.select_tags_4', [id]);
      return {
        result: row as Tag,
        reverseOps: [{ operationId: 'tags.update_tags', params: [id] }],
        forwardOps: [{ operationId: 'tags.update_tags_2', params: [id] }],
      };
    },
  });
}

export async function renameTag(tagId: string, newName: string): Promise<MutateResult<void>> {
  const tag = await storedTag(tagId);
  const normalized = normalizeTagName(newName);
  const clash = await query('tags.select_tags_7', [LOCAL_USER_ID, normalized, tagId]);
  if (clash.length > 0) throw new Error('A tag with that name already exists');
  return applySingleChange({
    schema: nameCheck,
    data: { name: normalized },
    label: `Renamed tag to "${normalized}"`,
    entityType: 'tag',
    entityId: tagId,
    forward: { operationId: 'tags.update_tags_4', params: [normalized, tagId] },
    reverse: { operationId: 'tags.update_tags_4', params: [tag.name, tagId] },
  });
}

const idCheck = z.object({ id: z.string() });

export async function deleteTag(tagId: string): Promise<MutateResult<void>> {
  const tag = await storedTag(tagId);
  const views = await findViewsReferencing('tag', tagId);
  return mutate({
    schema: idCheck,
    data: { id: tagId },
    label: `Removed tag ${tag.name}`,
    entityType: 'tag',
    entityId: tagId,
    toastClass: 'remove',
    async perform(_input, db) {
      const now = await captureNow(db);
      await db.execute('tags.update_tags_3', [now, tagId]);
      const notices = await recordBrokenTerms(db, views, { kind: 'tag', id: tagId, label: tag.name });
      return {
        result: undefined,
        reverseOps: [{ operationId: 'tags.update_tags_2', params: [tagId] }, ...notices.reverseOps],
        forwardOps: [{ operationId: 'tags.update_tags_3', params: [now, tagId] }, ...notices.forwardOps],
      };
    },
  });
}

/** A tag that may be applied: it exists and is not removed. */
async function applicableTag(tagId: string): Promise<Tag> {
  const [tag] = await query<Tag>('tags.select_tags_2', [tagId, LOCAL_USER_ID]);
  if (!tag || tag.deleted_at !== null) throw new Error('Tag not found');
  return tag;
}

async function requireTask(taskId: string): Promise<void> {
  const rows = await query('tags.select_tasks', [taskId, LOCAL_USER_ID]);
  if (rows.length === 0) throw new Error('Task not found');
}

const taskTagCheck = z.object({ taskId: z.string(), tagId: z.string() });

export async function applyTagToTask(taskId: string, tagId: string): Promise<MutateResult<void>> {
  await requireTask(taskId);
  await applicableTag(tagId);
  return mutate({
    schema: taskTagCheck,
    data: { taskId, tagId },
    label: 'Tagged task',
    entityType: 'task',
    entityId: taskId,
    toastClass: 'add',
    async perform(_input, db) {
      const before = await captureJunctionRows('task_tags', tagId, [taskId]);
      await db.execute('tags.insert_into_task_tags', [taskId, tagId]);
      if (before.has(taskId)) return { result: undefined, reverseOps: [], forwardOps: [] };
      return {
        result: undefined,
        reverseOps: [{ operationId: 'tags.delete_from_task_tags', params: [taskId, tagId] }],
        forwardOps: await recreateOps('task_tags', tagId, [taskId]),
      };
    },
  });
}

export async function removeTagFromTask(taskId: string, tagId: string): Promise<MutateResult<void>> {
  await requireTask(taskId);
  await storedTag(tagId);
  return mutate({
    schema: taskTagCheck,
    data: { taskId, tagId },
    label: 'Untagged task',
    entityType: 'task',
    entityId: taskId,
    toastClass: 'remove',
    async perform(_input, db) {
      const before = await captureJunctionRows('task_tags', tagId, [taskId]);
      const forward: Operation = { operationId: 'tags.delete_from_task_tags', params: [taskId, tagId] };
      await db.execute(forward.operationId, forward.params);
      const row = before.get(taskId);
      return {
        result: undefined,
        reverseOps: row ? [buildJunctionRowRecreateOp('task_tags', row)] : [],
        forwardOps: [forward],
      };
    },
  });
}

export async function applyTagToProject(projectId: string, tagId: string): Promise<MutateResult<void>> {
  const project = await query('tags.select_projects', [projectId, LOCAL_USER_ID]);
  if (project.length === 0) throw new Error('Project not found');
  await applicableTag(tagId);
  return mutate({
    schema: z.object({ projectId: z.string(), tagId: z.string() }),
    data: { projectId, tagId },
    label: 'Tagged project',
    entityType: 'project',
    entityId: projectId,
    toastClass: 'add',
    async perform(_input, db) {
      const before = await captureJunctionRows('project_tags', tagId, [projectId]);
      await db.execute('tags.insert_into_project_tags', [projectId, tagId]);
      if (before.has(projectId)) return { result: undefined, reverseOps: [], forwardOps: [] };
      return {
        result: undefined,
        reverseOps: [{ operationId: 'tags.delete_from_project_tags', params: [projectId, tagId] }],
        forwardOps: await recreateOps('project_tags', tagId, [projectId]),
      };
    },
  });
}

/**
 * Redo of new link rows: the rows as they were made, so a redo gives them their first creation
 * time instead of a new one.
 */
async function recreateOps(table: JunctionTable, tagId: string, entityIds: readonly string[]): Promise<Operation[]> {
  const rows = await captureJunctionRows(table, tagId, entityIds);
  return [...rows.values()].map((row) => buildJunctionRowRecreateOp(table, row));
}

/** Undo for the links a merge moved: drop what the target newly got, then recreate the source's rows. */
function restoreLinks(
  table: JunctionTable,
  deleteOperation: ExecuteOperationName,
  targetId: string,
  sourceRows: Map<string, Row>,
  targetRows: Map<string, Row>,
): Operation[] {
  const added = [...sourceRows.keys()].filter((id) => !targetRows.has(id));
  const ops: Operation[] = [];
  if (added.length > 0) ops.push({ operationId: deleteOperation, params: [targetId, ...added] });
  for (const row of sourceRows.values()) ops.push(buildJunctionRowRecreateOp(table, row));
  return ops;
}

export async function mergeTags(sourceTagId: string, targetTagId: string): Promise<MutateResult<void>> {
  const [source] = await query<Tag>('tags.select_tags_6', [sourceTagId, LOCAL_USER_ID]);
  if (!source) throw new Error('Source tag not found');
  const [target] = await query<Tag>('tags.select_tags_6', [targetTagId, LOCAL_USER_ID]);
  if (!target) throw new Error('Target tag not found');
  if (sourceTagId === targetTagId) throw new Error('Cannot merge a tag with itself');
  // The source goes away as in a removal, so the views that named it hear of it the same way.
  const views = await findViewsReferencing('tag', sourceTagId);
  return mutate({
    schema: z.object({ sourceTagId: z.string(), targetTagId: z.string() }),
    data: { sourceTagId, targetTagId },
    label: `Merged "${source.name}" into "${target.name}"`,
    entityType: 'tag',
    entityId: sourceTagId,
    toastClass: 'remove',
    async perform(_input, db) {
      const now = await captureNow(db);
      const sourceTasks = await captureJunctionRows('task_tags', sourceTagId);
      const targetTasks = await captureJunctionRows('task_tags', targetTagId, [...sourceTasks.keys()]);
      const forwardOps: Operation[] = [
        { operationId: 'tags.insert_into_task_tags_2', params: [targetTagId, now, sourceTagId] },
        { operationId: 'tags.delete_from_task_tags_2', params: [sourceTagId] },
      ];
      for (const op of forwardOps) await db.execute(op.operationId, op.params);
      const sourceProjects = await captureJunctionRows('project_tags', sourceTagId);
      const targetProjects = await captureJunctionRows('project_tags', targetTagId, [...sourceProjects.keys()]);
      await db.execute('tags.insert_into_project_tags_2', [targetTagId, sourceTagId]);
      const gained = [...sourceProjects.keys()].filter((id) => !targetProjects.has(id));
      const projectOps: Operation[] = [
        { operationId: 'tags.delete_from_project_tags_2', params: [sourceTagId] },
        { operationId: 'tags.update_tags_3', params: [now, sourceTagId] },
      ];
      for (const op of projectOps) await db.execute(op.operationId, op.params);
      const notices = await recordBrokenTerms(db, views, { kind: 'tag', id: sourceTagId, label: source.name });
      return {
        result: undefined,
        reverseOps: [
          { operationId: 'tags.update_tags_5', params: [sourceTagId] },
          ...restoreLinks('task_tags', 'tags.delete_from_task_tags_by_ids', targetTagId, sourceTasks, targetTasks),
          ...restoreLinks('project_tags', 'tags.delete_from_project_tags_by_ids', targetTagId, sourceProjects, targetProjects),
          ...notices.reverseOps,
        ],
        forwardOps: [
          ...forwardOps,
          ...(await recreateOps('project_tags', targetTagId, gained)),
          ...projectOps,
          ...notices.forwardOps,
        ],
      };
    },
  });
}

async function setTagFlag(
  tagId: string,
  value: Flag,
  column: 'inheritable' | 'show_in_sidebar',
  label: string,
): Promise<MutateResult<void>> {
  const tag = await storedTag(tagId);
  const operationId = column === 'inheritable' ? 'tags.update_tags_6' : 'tags.update_tags_7';
  const next = flag(value);
  return applySingleChange({
    schema: z.object({ id: z.string(), [column]: z.number() }),
    data: { id: tagId, [column]: next },
    label,
    entityType: 'tag',
    entityId: tagId,
    forward: { operationId, params: [next, tagId] },
    reverse: { operationId, params: [tag[column] ?? 1, tagId] },
  });
}

export function setTagInheritable(tagId: string, inheritable: Flag): Promise<MutateResult<void>> {
  return setTagFlag(tagId, inheritable, 'inheritable', `Tag ${flag(inheritable) ? 'inheritable' : 'not inheritable'}`);
}

export function setTagShowInSidebar(tagId: string, show: Flag): Promise<MutateResult<void>> {
  return setTagFlag(tagId, show, 'show_in_sidebar', `Tag ${flag(show) ? 'shown' : 'hidden'} in sidebar`);
}

export async function setTagPosition(tagId: string, position: string): Promise<MutateResult<void>> {
  const [row] = await query<{ position: string }>('tags.select_tags_8', [tagId, LOCAL_USER_ID]);
  if (!row) throw new Error('Tag not found');
  return applySingleChange({
    schema: z.object({ id: z.string(), position: z.string() }),
    data: { id: tagId, position },
    label: 'Reordered tag',
    entityType: 'tag',
    entityId: tagId,
    forward: { operationId: 'tags.update_tags_8', params: [position, tagId] },
    reverse: { operationId: 'tags.update_tags_8', params: [row.position, tagId] },
  });
}
