import { useStore } from 'zustand';
import { useEffect, useRef, useState } from 'react';
import { invoke } from '../bridge/invoke';
import { markFirstScreenDrawn } from '../shell/first-screen';
import { Button } from '../shell/kit/Button';
import { exitProcess, openExternalUrl } from '../shell/process';
import { hostOf } from '../shell/site';
import { PRIVACY_URL, WEBSITE_URL } from '../services/build-settings';
import { getNow } from '../services/clock';
import { preferencesStore } from '../services/preferences-store';

export const CONSENT_WRITE_FAILED = "That didn't go through — give it another try.";

function hex(bytes: Uint8Array): string {
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
}

/** A version 4 UUID, lower case, from the page's generator or its random source. */
export function makeInstallId(): string {
  const source = globalThis.crypto;
  if (typeof source?.randomUUID === 'function') return source.randomUUID().toLowerCase();
  const bytes = new Uint8Array(16);
  source.getRandomValues(bytes);
  bytes[6] = ((bytes[6] ?? 0) & 0x0f) | 0x40;
  bytes[8] = ((bytes[8] ?? 0) & 0x3f) | 0x80;
  const h = hex(bytes);
  return `${h.slice(0, 8)}-${h.slice(8, 12)}-${h.slice(12, 16)}-${h.slice(16, 20)}-${h.slice(20)}`;
}

/** The heading takes the focus whenever its screen is shown. */
function useFocusedHeading() {
  const ref = useRef<HTMLHeadingElement>(null);
  useEffect(() => ref.current?.focus(), []);
  return ref;
}

function ConsentScreen({ error, onAgree, onDecline }: { error: string | null; onAgree: () => void; onDecline: () => void }) {
  const heading = useFocusedHeading();
  return (
    <>
      <h1 ref={heading} id="consent-heading" tabIndex={-1} className="consent-heading">
        Before you start the beta
      </h1>
      <p className="body">
        Joining the beta means sharing anonymous usage data with us. That's what makes the beta useful —
        it's how we learn what's working.
      </p>
      <p className="body">
        <strong>What we collect:</strong> which features you use, how often, and any errors you hit.
      </p>
      <p className="body">
        <strong>What we never collect:</strong> your task text, project names, tag names, or anything from AI. No free
        text, ever.
      </p>
      <p className="body">
        <strong>Where it goes:</strong> PostHog, our analytics processor — tied to a random device ID, never your
        name or email.
      </p>
      <p>
        <Button variant="link" onClick={() => openExternalUrl(PRIVACY_URL)}>
          See the full event list
        </Button>
      </p>
      <div aria-live="polite" aria-atomic="true" className="consent-error">
        {error && <p className="error-message">{error}</p>}
      </div>
      <p className="body consent-note">
        This is a work in progress. It's provided &quot;as is.&quot; Use it at your own risk.
      </p>
      <div className="consent-actions">
        <Button size="lg" onClick={onAgree}>
          Agree and continue
        </Button>
        <Button size="lg" variant="outline" onClick={onDecline}>
          Not for me
        </Button>
      </div>
    </>
  );
}

function DeclineScreen({ onBack }: { onBack: () => void }) {
  const heading = useFocusedHeading();
  const closeApp = async () => {
    // The marker would otherwise make the next start report a crash that never happened.
    await invoke('clear_crash_marker').catch(() => {});
    await exitProcess(0).catch((error: unknown) => console.warn('exit failed:', error));
  };
  return (
    <>
      <h1 ref={heading} id="consent-heading" tabIndex={-1} className="consent-heading">
        No problem — beta isn't for everyone
      </h1>
      <p className="body">
        Kestrow is only available in beta right now, and it does require sharing this data. Once we have a generally
        available version of the app, you can use it without sending any data.
      </p>
      <p className="body">
        Please check the website{' '}
        <a
          href={WEBSITE_URL}
          onClick={(event) => {
            event.preventDefault();
            openExternalUrl(WEBSITE_URL);
          }}
        >
          {hostOf(WEBSITE_URL)}
        </a>{' '}
        for release updates, or to get notified when it's ready.
      </p>
      <div className="consent-actions">
        <Button size="lg" onClick={() => void closeApp()}>
          Close the app
        </Button>
        <Button size="lg" variant="outline" onClick={onBack}>
          Go back
        </Button>
      </div>
    </>
  );
}

/** Shown instead of the application until the user has agreed to share anonymous usage data. */
export function BetaConsentGate() {
  const [screen, setScreen] = useState<'consent' | 'decline'>('consent');
  const [error, setError] = useState<string | null>(null);
  const updatePreferences = useStore(preferencesStore, (s) => s.updatePreferences);
  useEffect(() => markFirstScreenDrawn('consent gate'), []);

  const agree = async () => {
    setError(null);
    try {
      await updatePreferences({
        analytics_agreed_at: getNow().toISOString(),
        analytics_install_id: makeInstallId(),
        analytics_enabled: 1,
      });
    } catch {
      setError(CONSENT_WRITE_FAILED);
    }
  };

  return (
    <main className="consent-gate" data-slot="consent-gate" aria-labelledby="consent-heading">
      <div className="consent-column">
        {screen === 'consent' ? (
          <ConsentScreen
            error={error}
            onAgree={() => void agree()}
            onDecline={() => {
              setError(null);
              setScreen('decline');
            }}
          />
        ) : (
          <DeclineScreen
            onBack={() => {
              setError(null);
              setScreen('consent');
            }}
          />
        )}
      </div>
    </main>
  );
}
