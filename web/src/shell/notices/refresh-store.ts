import { create } from 'zustand';

interface RefreshState {
  key: number;
}

/** A counter that screens showing lists watch; any change elsewhere bumps it. */
export const useRefreshStore = create<RefreshState>(() => ({ key: 0 }));

export function triggerRefresh(): void {
  useRefreshStore.setState((state) => ({ key: state.key + 1 }));
}
