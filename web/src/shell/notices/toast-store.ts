import { create } from 'zustand';

export type ToastPriority = 'error' | 'undo' | 'info';

export interface ToastAction {
  label: string;
  onClick: () => void;
}

export interface Toast {
  id: string;
  priority: ToastPriority;
  message: string;
  action?: ToastAction;
  secondaryAction?: ToastAction;
  duration: number;
}

export type NewToast = Omit<Toast, 'id' | 'duration'> & { duration?: number };

export const TOAST_PRIORITY_RANK: Readonly<Record<ToastPriority, number>> = { error: 3, undo: 2, info: 1 };
export const TOAST_DEFAULT_DURATIONS: Readonly<Record<ToastPriority, number>> = {
  error: 10000,
  undo: 8000,
  info: 6000,
};

interface ToastState {
  current: Toast | null;
  queue: Toast[];
  announcement: string | null;
  /** The id counter: kept in the store, so a store put back to its start numbers from 1 again. */
  lastId: number;
  show(toast: NewToast): void;
  dismiss(): void;
  clearAnnouncement(): void;
}

let timer: ReturnType<typeof setTimeout> | null = null;

function startTimer(duration: number): void {
  if (timer !== null) clearTimeout(timer);
  timer = setTimeout(() => {
    timer = null;
    useToastStore.getState().dismiss();
  }, duration);
}

export const useToastStore = create<ToastState>((set, get) => ({
  current: null,
  queue: [],
  announcement: null,
  lastId: 0,
  show(input) {
    const id = get().lastId + 1;
    const toast: Toast = {
      ...input,
      id: String(id),
      duration: input.duration ?? TOAST_DEFAULT_DURATIONS[input.priority],
    };
    const { current } = get();
    if (!current || TOAST_PRIORITY_RANK[toast.priority] >= TOAST_PRIORITY_RANK[current.priority]) {
      set({ lastId: id, announcement: toast.message, current: toast });
      startTimer(toast.duration);
    } else {
      set((state) => ({ lastId: id, announcement: toast.message, queue: [...state.queue, toast] }));
    }
  },
  dismiss() {
    if (timer !== null) {
      clearTimeout(timer);
      timer = null;
    }
    const [next, ...rest] = get().queue;
    if (next) {
      set({ current: next, queue: rest });
      startTimer(next.duration);
    } else {
      set({ current: null });
    }
  },
  clearAnnouncement() {
    set({ announcement: null });
  },
}));

export function showErrorToast(message: string, action?: ToastAction, duration?: number): void {
  useToastStore.getState().show({
    priority: 'error',
    message,
    ...(action ? { action } : {}),
    duration: duration ?? TOAST_DEFAULT_DURATIONS.error,
  });
}

export function showUndoToast(message: string, onUndo: () => void): void {
  useToastStore.getState().show({
    priority: 'undo',
    message,
    action: { label: 'Undo', onClick: onUndo },
    duration: TOAST_DEFAULT_DURATIONS.undo,
  });
}

export function showInfoToast(message: string): void {
  useToastStore.getState().show({ priority: 'info', message, duration: TOAST_DEFAULT_DURATIONS.info });
}

export function showSuccessToast(message: string): void {
  useToastStore.getState().show({ priority: 'info', message, duration: 5000 });
}
