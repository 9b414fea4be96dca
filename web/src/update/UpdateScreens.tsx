import { useEffect, useRef, useState } from 'react';
import { WEBSITE_URL } from '../services/build-settings';
import { Button } from '../shell/kit/Button';
import { CloseIcon, InfoIcon } from '../shell/kit/icons';
import { ProgressBar } from '../shell/kit/ProgressBar';
import { openExternalUrl } from '../shell/process';
import { useUpdateStore } from './update-store';
import './update.css';

export const URGENT_UPDATE_TEXT =
  'An important update is ready and will install next time you restart Kestrow — restart now to install it sooner.';

export function GettingReadyScreen({ progress }: { progress?: { percent: number } }) {
  return (
    <main role="status" aria-live="polite" className="boot-page" data-slot="getting-ready">
      <div className="boot-column">
        <p className="body-primary">Getting things ready...</p>
        <ProgressBar value={progress?.percent ?? null} label="Getting things ready" />
      </div>
    </main>
  );
}

export function UpdateRequiredScreen({ websiteUrl, onRetry }: { websiteUrl: string | undefined; onRetry: () => void }) {
  const retry = useRef<HTMLButtonElement>(null);
  useEffect(() => retry.current?.focus(), []);
  return (
    <main role="alert" aria-live="assertive" className="boot-page" data-slot="update-required">
      <div className="boot-column">
        <h1 className="boot-heading">Kestrow needs to update before it can open.</h1>
        <p className="body">We couldn't finish this automatically. Update from the website to continue.</p>
        <div className="boot-actions">
          <Button ref={retry} onClick={onRetry}>
            Try again
          </Button>
          {websiteUrl ? (
            <a
              href={websiteUrl}
              onClick={(event) => {
                event.preventDefault();
                openExternalUrl(websiteUrl);
              }}
            >
              Open download page
            </a>
          ) : (
            // No address: a link that cannot be followed or focused.
            <a role="link" aria-disabled="true" className="update-link-disabled">
              Open download page
            </a>
          )}
        </div>
        {!websiteUrl && (
          <p className="body">
            {`No download link is available right now — please try again, or visit ${WEBSITE_URL} directly.`}
          </p>
        )}
      </div>
    </main>
  );
}

/** Dismissed until the main layout is shown again, which mounts it anew. */
export function UrgentUpdateBanner() {
  const shown = useUpdateStore((s) => s.status === 'pending-apply' && s.urgent);
  const [dismissed, setDismissed] = useState(false);
  if (!shown || dismissed) return null;
  return (
    <div role="status" aria-live="polite" className="urgent-update-banner" data-slot="urgent-update-banner">
      <InfoIcon aria-hidden="true" />
      <p>{URGENT_UPDATE_TEXT}</p>
      <Button variant="ghost" size="icon-sm" aria-label="Dismiss update notice" onClick={() => setDismissed(true)}>
        <CloseIcon aria-hidden="true" />
      </Button>
    </div>
  );
}
