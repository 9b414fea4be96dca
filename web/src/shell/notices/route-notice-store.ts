import { create } from 'zustand';

interface RouteNoticeState {
  message: string | null;
  noticeId: number;
  show(message: string): void;
  dismiss(): void;
}

export const useRouteNoticeStore = create<RouteNoticeState>((set) => ({
  message: null,
  noticeId: 0,
  show(message) {
    set((state) => ({ message, noticeId: state.noticeId + 1 }));
  },
  dismiss() {
    set({ message: null });
  },
}));

export function fireRoutineRefreshNotice(): void {
  useRouteNoticeStore.getState().show('Nice work — routine refreshed');
}
