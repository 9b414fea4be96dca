// Recurring completion in the browser-only database, which has no full-text tables: undo and redo
// replay the successor's search writes and must still bring every row back.
import { describe, expect, it } from 'vitest';
import { browserEngine } from '../testing/engines';
import { useFixtureDatabase } from '../testing/pinned-scenario';
import { checkUndoRedo, idSet, taskRows } from '../testing/scenario';
import { completeTask } from '../task-completion';

describe('recurring completion in the browser-only database', () => {
  const engine = browserEngine();
  const ids = idSet('t-parent', 't-sibling', 't-rec', 't-blocked');
  useFixtureDatabase(engine, 'recurrence');

  it('undoes and redoes the completion and its successor', async () => {
    const { result } = await checkUndoRedo(taskRows(() => ids.list()), async () => {
      const completed = await completeTask('t-rec', 'direct');
      ids.add(completed.undoEntry?.cascadeProbe?.successorId);
      return completed;
    });
    expect(result.undoEntry?.cascadeProbe?.successorId).toBeTruthy();
  });
});
