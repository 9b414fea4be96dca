import { useEffect } from 'react';
import { announce } from '../shell/notices/announce';
import type { AutosaveState } from './autosave';

export const SAVE_STATUS_TEXT: Readonly<Record<AutosaveState, string>> = {
  idle: '',
  dirty: 'Unsaved changes',
  saving: 'Saving…',
  saved: 'Saved',
  retrying: 'Saving — retrying',
  failed: 'Save failed',
};

const ANNOUNCED: ReadonlySet<AutosaveState> = new Set(['retrying', 'failed']);

export function SaveStatusIndicator({ state }: { state: AutosaveState }) {
  const text = SAVE_STATUS_TEXT[state];
  useEffect(() => {
    if (ANNOUNCED.has(state)) announce(SAVE_STATUS_TEXT[state], 'polite');
  }, [state]);
  return (
    <span className="rts-save-status" data-slot="save-status" data-state={state}>
      {text}
    </span>
  );
}
