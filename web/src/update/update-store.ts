import { create } from 'zustand';
import type { UpdateCheckResult } from './update-results';

export interface UpdateState {
  status: 'idle' | 'checking' | 'pending-apply';
  pendingVersion: string | null;
  urgent: boolean;
  hasResolvedOnce: boolean;
}

export const INITIAL_UPDATE_STATE: UpdateState = {
  status: 'idle',
  pendingVersion: null,
  urgent: false,
  hasResolvedOnce: false,
};

export const useUpdateStore = create<UpdateState>(() => ({ ...INITIAL_UPDATE_STATE }));

export function applyUpdateResult(result: UpdateCheckResult): void {
  if (result.kind === 'pending-apply') {
    useUpdateStore.setState({ status: 'pending-apply', pendingVersion: result.version, urgent: result.urgent, hasResolvedOnce: true });
  } else {
    useUpdateStore.setState({ status: 'idle', pendingVersion: null, urgent: false, hasResolvedOnce: true });
  }
}
