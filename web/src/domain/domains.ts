/** Domains: coloured areas of life that projects may belong to. */
import { z } from 'zod';
import { captureNow, LOCAL_USER_ID, mutate, query, uuidv7, type MutateResult, type Operation, type Row, type SqlParam, type UndoEntry } from '../data';
import { normalizeHostError } from '../bridge/host-error';
import { positionAfterAll } from './positions';

export interface Domain extends Row {
  id: string;
  user_id: string;
  name: string;
  color: string;
  position: string;
  created_at: string;
  updated_at: string;
  deleted_at: string | null;
}

export const domainSchema = z.object({ name: z.string().min(1), color: z.string().min(1) });
const domainChangesSchema = domainSchema.partial();

export function getDomains(): Promise<Domain[]> {
  return query<Domain>('domains.select_domains', [LOCAL_USER_ID]);
}

async function storedDomain(id: string): Promise<Domain> {
  const [row] = await query<Domain>('domains.select_domains_3', [id, LOCAL_USER_ID]);
  if (!row) throw new Error('Domain not found');
  return row;
}

export async function createDomain(input: { name: string; color: string }): Promise<MutateResult<Domain>> {
  const id = uuidv7();
  const position = positionAfterAll((await getDomains()).map((d) => d.position));
  return mutate({
    schema: domainSchema,
    data: input,
    label: `Created ${input.name}`,
    entityType: 'domain',
    entityId: id,
    toastClass: 'add',
    async perform(checked, db) {
      await db.execute('domains.insert_into_domains', [id, LOCAL_USER_ID, checked.name, checked.color, position]);
      const [row] = await db.select<Domain>('domains.select_domains_4', [id]);
      return {
        result: row as Domain,
        reverseOps: [{ operationId: 'domains.update_domains_3', params: [id] }],
        forwardOps: [{ operationId: 'domains.update_domains_4', params: [id] }],
      };
    },
  });
}

export async function updateDomain(
  id: string,
  changes: Record<string, unknown>,
): Promise<{ data: undefined; undoEntry: UndoEntry | null }> {
  const domain = await storedDomain(id);
  const entries = Object.entries(changes).filter(([, value]) => value !== undefined);
  if (entries.length === 0) return { data: undefined, undoEntry: null };
  for (const [key] of entries) {
    if (key !== 'name' && key !== 'color') throw new Error(`Invalid column: ${key}`);
  }
  const setClause = entries.map(([key]) => key).join(',');
  const { undoEntry } = await mutate({
    schema: domainChangesSchema,
    data: Object.fromEntries(entries),
    label: `Updated ${domain.name}`,
    entityType: 'domain',
    entityId: id,
    toastClass: 'edit',
    async perform(_checked, db) {
      const forward: Operation = {
        operationId: 'domains.update_domains',
        params: [...entries.map(([, value]) => value as SqlParam), id],
        identifiers: { set_clause: setClause },
      };
      await db.execute(forward.operationId, forward.params, forward.identifiers);
      return {
        result: undefined,
        reverseOps: [
          {
            operationId: 'domains.update_domains',
            params: [...entries.map(([key]) => domain[key] as SqlParam), id],
            identifiers: { set_clause: setClause },
          },
        ],
        forwardOps: [forward],
      };
    },
  });
  return { data: undefined, undoEntry };
}

export async function deleteDomain(id: string): Promise<MutateResult<void>> {
  const domain = await storedDomain(id);
  // Every project the detach touches, removed ones included, so undo puts each back in the domain.
  let projectIds: string[];
  try {
    projectIds = (await query<{ id: string }>('domains.select_projects', [id])).map((row) => row.id);
  } catch (error) {
    throw new Error(`Could not list the projects of ${domain.name}, so nothing was removed: ${normalizeHostError(error).message}`);
  }
  return mutate({
    schema: z.object({ id: z.string() }),
    data: { id },
    label: `Removed ${domain.name}`,
    entityType: 'domain',
    entityId: id,
    toastClass: 'remove',
    async perform(_checked, db) {
      const now = await captureNow(db);
      const forwardOps: Operation[] = [
        { operationId: 'domains.update_domains_2', params: [now, id] },
        { operationId: 'domains.update_projects', params: [id] },
      ];
      for (const op of forwardOps) await db.execute(op.operationId, op.params);
      return {
        result: undefined,
        reverseOps: [
          { operationId: 'domains.update_domains_4', params: [id] },
          ...projectIds.map((projectId): Operation => ({ operationId: 'domains.update_projects_2', params: [id, projectId] })),
        ],
        forwardOps,
      };
    },
  });
}
