/** Consent for a destructive action from the native confirmation dialog, with its one-time token. */
import { invoke } from '../bridge/invoke';
import { announce } from '../shell/notices/announce';

export type ConfirmationResult = { outcome: 'accept'; token: string } | { outcome: 'decline' } | { outcome: 'failed' };

export interface ConfirmationRequest {
  action: string;
  title: string;
  body: string;
  affirmativeLabel: string;
  onPendingChange?: (waiting: boolean) => void;
}

export const DIALOG_WAITING_MS = 1000;
export const DIALOG_WAITING_ANNOUNCEMENT = 'The confirmation dialog is still waiting for your response.';

/** Never throws: a command failure is "failed". */
export async function confirmWithNativeDialog(request: ConfirmationRequest): Promise<ConfirmationResult> {
  let waiting = false;
  const timer = setTimeout(() => {
    waiting = true;
    request.onPendingChange?.(true);
    announce(DIALOG_WAITING_ANNOUNCEMENT, 'polite');
  }, DIALOG_WAITING_MS);
  let result: ConfirmationResult;
  try {
    const reply = await invoke('show_confirmation_dialog', {
      action: request.action,
      title: request.title,
      body: request.body,
      affirmativeLabel: request.affirmativeLabel,
    });
    result =
      reply?.kind === 'accepted'
        ? { outcome: 'accept', token: typeof reply.token === 'string' ? reply.token : '' }
        : { outcome: 'decline' };
  } catch {
    result = { outcome: 'failed' };
  }
  clearTimeout(timer);
  if (waiting) request.onPendingChange?.(false);
  return result;
}
