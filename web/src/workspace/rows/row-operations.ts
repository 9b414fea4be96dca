/** Runs a row's status change through the task module and gives its feedback: undo, toasts, announcements. */
import type { OperationPair, UndoEntry } from '../../data';
import { unarchiveTask, applyCascadeRestoreToDescendants } from '../../domain/archive';
import { advanceRoutineChain, reopenRoutineItem, scheduleRoutineWrap } from '../../domain/routines';
import {
  applyCascadeCancelToDescendants,
  applyCascadeCompleteToDescendants,
  applyCascadeUncompleteToDescendants,
} from '../../domain/subtask-cascade';
import { deleteTask } from '../../domain/task-deletion';
import { cancelTask } from '../../domain/task-lifecycle';
import { completeTask, uncompleteTask, type CompletionSource } from '../../domain/task-completion';
import { countTaskDescendants } from '../../domain/task-reads';
import { composeCascadeNotice, undoStore } from '../../domain/undo-store';
import { useNavigationStore } from '../../shell/navigation/navigation-store';
import { announce } from '../../shell/notices/announce';
import { fireRoutineRefreshNotice } from '../../shell/notices/route-notice-store';
import { showErrorToast, showUndoToast, useToastStore } from '../../shell/notices/toast-store';
import { notifyTaskClosed } from './landed-rows';
import { describeLifecycleChange, ROW_SAVE_FAILED_MESSAGE, type LifecycleOperation, type RowOperation } from './row-operation';

export interface RowTaskRef {
  id: string;
  title: string;
}

const LIFECYCLE_TOAST_MS = 8000;

const pushQuietly = (entry: UndoEntry | null) => {
  if (entry) undoStore.push(entry, { suppressToast: true });
};

async function undoThen(entry: UndoEntry, onUpdated: () => void): Promise<void> {
  await undoStore.undo(entry.id);
  onUpdated();
}

const CASCADES: Record<Exclude<LifecycleOperation, 'delete'>, (taskId: string) => Promise<OperationPair>> = {
  complete: applyCascadeCompleteToDescendants,
  uncomplete: applyCascadeUncompleteToDescendants,
  cancel: applyCascadeCancelToDescendants,
  restore: applyCascadeRestoreToDescendants,
};

function completionSource(): CompletionSource {
  return useNavigationStore.getState().currentView === 'daily' ? 'from_daily_list' : 'direct';
}

async function runChange(operation: Exclude<LifecycleOperation, 'delete'>, id: string, onWritten: () => void) {
  switch (operation) {
    case 'complete':
      return { undoEntry: (await completeTask(id, completionSource(), onWritten)).undoEntry, cascadeNotice: undefined };
    case 'uncomplete': {
      const { data, undoEntry } = await uncompleteTask(id);
      const notice = data.relationTypes.length > 0 ? composeCascadeNotice(data.relationTypes, data.generationsResolved || 1) : undefined;
      return { undoEntry, cascadeNotice: notice };
    }
    case 'cancel':
      return { undoEntry: (await cancelTask(id)).undoEntry, cascadeNotice: undefined };
    case 'restore':
      return { undoEntry: (await unarchiveTask(id)).undoEntry, cascadeNotice: undefined };
  }
}

export async function runLifecycleWithUndoToast({
  operation,
  task,
  onUpdated,
}: {
  operation: LifecycleOperation;
  task: RowTaskRef;
  onUpdated: () => void;
}): Promise<void> {
  // The count goes out beside the change's own first reads, and still sees the rows before it.
  const counted = countTaskDescendants(task.id);
  if (operation === 'delete') {
    const [descendantCount, { undoEntry }] = await Promise.all([counted, deleteTask(task.id, true)]);
    pushQuietly(undoEntry);
    notifyTaskClosed({ taskId: task.id, deleted: true, undoEntryId: undoEntry.id });
    onUpdated();
    const { message } = describeLifecycleChange({ operation, title: task.title, descendantCount });
    showUndoToast(message, () => void undoThen(undoEntry, onUpdated));
    return;
  }
  const closes = operation === 'complete' || operation === 'cancel';
  const close = (undoEntryId?: string) => notifyTaskClosed({ taskId: task.id, deleted: false, ...(undoEntryId ? { undoEntryId } : {}) });
  // The row leaves once its own write has answered; a failure later in the change reloads the list.
  const [descendantCount, { undoEntry, cascadeNotice }] = await Promise.all([counted, runChange(operation, task.id, () => close())]);
  pushQuietly(undoEntry);
  if (closes) close(undoEntry?.id);
  onUpdated();
  const { message, cascadeButtonLabel } = describeLifecycleChange({
    operation,
    title: task.title,
    descendantCount,
    ...(cascadeNotice ? { cascadeNotice } : {}),
  });
  let cascaded = false;
  useToastStore.getState().show({
    priority: 'undo',
    message,
    duration: LIFECYCLE_TOAST_MS,
    ...(undoEntry ? { action: { label: 'Undo', onClick: () => void undoThen(undoEntry, onUpdated) } } : {}),
    ...(undoEntry && cascadeButtonLabel
      ? {
          secondaryAction: {
            label: cascadeButtonLabel,
            onClick: () => {
              if (cascaded) return;
              cascaded = true;
              void cascadeInto(undoEntry, CASCADES[operation], task.id, onUpdated);
            },
          },
        }
      : {}),
  });
}

/**
 * Carries the change down to the subtasks and adds it to the entry it was offered for, so one undo
 * takes back both; an entry already undone gets nothing, and nothing is written then.
 */
async function cascadeInto(
  entry: UndoEntry,
  cascade: (taskId: string) => Promise<OperationPair>,
  taskId: string,
  onUpdated: () => void,
): Promise<void> {
  if (!undoStore.undoStack.some((candidate) => candidate.id === entry.id)) return;
  try {
    const pair = await cascade(taskId);
    undoStore.extendEntry(entry.id, pair);
  } catch (error) {
    console.error('[rows] cascade to subtasks failed:', error);
    showErrorToast(ROW_SAVE_FAILED_MESSAGE);
  }
  onUpdated();
}

/** Follows a routine item's resolution: the cycle's wrap and the successor placed on today's list. */
function afterRoutineAdvance(
  result: { wrapNeeded?: { projectId: string }; placedSuccessor: { id: string; title: string } | null },
  onRefresh: () => void,
): void {
  if (result.wrapNeeded) {
    fireRoutineRefreshNotice();
    void scheduleRoutineWrap(result.wrapNeeded.projectId, {
      pushUndo: (entry) => undoStore.push(entry),
      triggerRefresh: onRefresh,
    }).catch((error: unknown) => console.error('[rows] routine wrap failed:', error));
  }
  const successor = result.placedSuccessor;
  if (successor && useNavigationStore.getState().currentView === 'daily') {
    // Two turns later, so it follows what the reload announces.
    setTimeout(() => setTimeout(() => announce(`${successor.title} added to today`, 'polite'), 0), 0);
  }
}

async function runOperation(operation: RowOperation, task: RowTaskRef, onRefresh: () => void): Promise<void> {
  switch (operation.kind) {
    case 'none':
      return;
    case 'complete':
    case 'uncomplete':
    case 'cancel':
    case 'restore':
    case 'delete':
      await runLifecycleWithUndoToast({ operation: operation.kind, task, onUpdated: onRefresh });
      return;
    case 'resolve': {
      const result = await advanceRoutineChain(task.id, operation.variant === 'done' ? 'completed' : operation.variant);
      if (result.undoEntry) undoStore.push(result.undoEntry);
      notifyTaskClosed({ taskId: task.id, deleted: false, ...(result.undoEntry ? { undoEntryId: result.undoEntry.id } : {}) });
      onRefresh();
      afterRoutineAdvance(result, onRefresh);
      return;
    }
    case 'reopen': {
      const { undoEntry } = await reopenRoutineItem(task.id);
      if (undoEntry) undoStore.push(undoEntry);
      onRefresh();
      return;
    }
    case 'delete-routine': {
      const result = await deleteTask(task.id);
      undoStore.push(result.undoEntry);
      notifyTaskClosed({ taskId: task.id, deleted: true, undoEntryId: result.undoEntry.id });
      onRefresh();
      afterRoutineAdvance(result, onRefresh);
      return;
    }
  }
}

export async function applyRowOperation({
  operation,
  task,
  onRefresh,
  callerRendersFailure = false,
}: {
  operation: RowOperation;
  task: RowTaskRef;
  onRefresh: () => void;
  callerRendersFailure?: boolean;
}): Promise<void> {
  try {
    await runOperation(operation, task, onRefresh);
  } catch (error) {
    if (!callerRendersFailure) showErrorToast(ROW_SAVE_FAILED_MESSAGE);
    onRefresh();
    throw error;
  }
}
