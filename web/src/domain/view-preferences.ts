/** Per-screen settings keyed by entity and key (grid mode, filters, panel width). Never undone. */
import { LOCAL_USER_ID, query, systemMutate, uuidv7 } from '../data';

export async function getViewPreference(entityType: string, entityId: string, key: string): Promise<string | null> {
  const [row] = await query<{ preference_value: string }>('view_preferences.select_view_preferences', [
    LOCAL_USER_ID,
    entityType,
    entityId,
    key,
  ]);
  return row ? row.preference_value : null;
}

// Writes of one key run in call order, so the last value set is the one stored.
const pendingWrites = new Map<string, Promise<void>>();

export function setViewPreference(entityType: string, entityId: string, key: string, value: string): Promise<void> {
  const slot = JSON.stringify([entityType, entityId, key]);
  const write = (pendingWrites.get(slot) ?? Promise.resolve())
    // Each write waits for the one before it, whatever became of it; its own caller saw its failure.
    .catch(() => {})
    .then(() =>
      systemMutate('view_preferences.insert_into_view_preferences', [uuidv7(), LOCAL_USER_ID, entityType, entityId, key, value]),
    );
  pendingWrites.set(slot, write);
  void write.finally(() => {
    if (pendingWrites.get(slot) === write) pendingWrites.delete(slot);
  // Only the bookkeeping of the queue; the write's failure went to its caller.
  }).catch(() => {});
  return write;
}
