import { useEffect, useState } from 'react';
import { matchesMedia } from '../media';
import { announce } from './announce';
import { useRouteNoticeStore } from './route-notice-store';

const HOLD_MS = 900;
const FADE_MS = 300;

export function RouteNoticeOverlay() {
  const message = useRouteNoticeStore((s) => s.message);
  const noticeId = useRouteNoticeStore((s) => s.noticeId);
  const [phase, setPhase] = useState<'in' | 'out'>('in');

  useEffect(() => {
    const text = useRouteNoticeStore.getState().message;
    if (text === null) return;
    setPhase('in');
    announce(text, 'polite');
    const fade = matchesMedia('(prefers-reduced-motion: reduce)') ? 0 : FADE_MS;
    // A newer notice cancels these through the cleanup, so each timer acts only on its own notice.
    const out = setTimeout(() => setPhase('out'), HOLD_MS + fade);
    const done = setTimeout(() => useRouteNoticeStore.getState().dismiss(), HOLD_MS + 2 * fade);
    return () => {
      clearTimeout(out);
      clearTimeout(done);
    };
  }, [noticeId]);

  if (message === null) return null;
  return (
    <div className="route-notice" data-slot="route-notice" data-state={phase} role="status" aria-live="polite">
      <div className="route-notice-backdrop" />
      <div className="route-notice-card">{message}</div>
    </div>
  );
}
