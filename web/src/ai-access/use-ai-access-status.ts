import { useEffect, useState } from 'react';
import { loadUserPreferences } from '../services/preferences';
import { invoke } from '../bridge/invoke';
import {
  AI_ACCESS_RECHECK_DELAY_MS,
  AI_ACCESS_TOGGLE_EVENT,
  formatContactDate,
  initialAiAccessView,
  type AccessCheck,
  type AiAccessView,
} from './ai-access-texts';

function readCheck(value: unknown): AccessCheck {
  if (typeof value !== 'object' || value === null) return { state: 'not-checked' };
  const check = value as { state?: unknown; detail?: unknown };
  if (check.state === 'holds') return { state: 'holds' };
  if (check.state === 'doesnt-hold') {
    return typeof check.detail === 'string' ? { state: 'doesnt-hold', detail: check.detail } : { state: 'doesnt-hold' };
  }
  return { state: 'not-checked' };
}

/** Reads the switch and, while AI access is on, runs the three checks. */
export async function fetchAiAccessView(): Promise<AiAccessView> {
  try {
    const row = await loadUserPreferences();
    if ((row?.ai_access_enabled ?? 0) !== 1) return initialAiAccessView;
    const reply = await invoke('check_ai_access_status');
    const checks = Array.isArray(reply?.checks) ? reply.checks : [];
    const lastContact = row?.ai_last_contact_at;
    return {
      enabled: true,
      checks: [readCheck(checks[0]), readCheck(checks[1]), readCheck(checks[2])],
      resting:
        typeof lastContact === 'string' && lastContact !== ''
          ? { kind: 'received', date: formatContactDate(lastContact) }
          : { kind: 'not-received' },
    };
  } catch {
    return initialAiAccessView;
  }
}

/** The status, fetched on mount, at once on the toggle event, and 3 s after the window regains focus. */
export function useAiAccessStatus(): AiAccessView {
  const [view, setView] = useState<AiAccessView>(initialAiAccessView);
  useEffect(() => {
    let live = true;
    let focusTimer: ReturnType<typeof setTimeout> | null = null;
    const fetchNow = () => {
      void fetchAiAccessView().then((next) => {
        if (live) setView(next);
      });
    };
    const onFocus = () => {
      if (focusTimer !== null) clearTimeout(focusTimer);
      focusTimer = setTimeout(() => {
        focusTimer = null;
        fetchNow();
      }, AI_ACCESS_RECHECK_DELAY_MS);
    };
    fetchNow();
    window.addEventListener(AI_ACCESS_TOGGLE_EVENT, fetchNow);
    window.addEventListener('focus', onFocus);
    return () => {
      live = false;
      window.removeEventListener(AI_ACCESS_TOGGLE_EVENT, fetchNow);
      window.removeEventListener('focus', onFocus);
      if (focusTimer !== null) clearTimeout(focusTimer);
    };
  }, []);
  return view;
}
