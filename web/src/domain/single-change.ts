/** The undoable change made of one statement, undone by one other: renames, flags, positions. */
import { mutate, type MutateResult, type Operation, type Schema, type ToastClass } from '../data';

export interface SingleChange {
  schema: Schema<unknown>;
  data: unknown;
  label: string;
  entityType: string;
  entityId: string;
  toastClass?: ToastClass;
  forward: Operation;
  reverse: Operation;
}

export function applySingleChange(change: SingleChange): Promise<MutateResult<undefined>> {
  return mutate({
    schema: change.schema,
    data: change.data,
    label: change.label,
    entityType: change.entityType,
    entityId: change.entityId,
    toastClass: change.toastClass ?? 'edit',
    async perform(_input, db) {
      await db.execute(change.forward.operationId, change.forward.params, change.forward.identifiers);
      return { result: undefined, reverseOps: [change.reverse], forwardOps: [change.forward] };
    },
  });
}
