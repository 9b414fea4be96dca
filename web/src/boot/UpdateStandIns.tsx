import { useEffect, useRef } from 'react';
import { Button } from '../shell/kit/Button';
import { ProgressBar } from '../shell/kit/ProgressBar';

export function UpdateProgressStandIn({ progress }: { progress?: number }) {
  return (
    <main role="status" className="boot-page" data-slot="update-progress">
      <div className="boot-column">
        <p className="body-primary">Getting things ready...</p>
        <ProgressBar value={progress ?? null} label="Getting things ready..." />
      </div>
    </main>
  );
}

export function UpdateRequiredStandIn({ websiteUrl, onRetry }: { websiteUrl: string | undefined; onRetry: () => void }) {
  const retry = useRef<HTMLButtonElement>(null);
  useEffect(() => retry.current?.focus(), []);
  return (
    <main role="alert" className="boot-page" data-slot="update-required">
      <div className="boot-column">
        <p className="body-primary">Kestrow needs to update before it can open.</p>
        <div className="boot-actions">
          <Button ref={retry} onClick={onRetry}>
            Try again
          </Button>
          {websiteUrl ? (
            <a href={websiteUrl} target="_blank" rel="noopener noreferrer">
              Open download page
            </a>
          ) : (
            <Button variant="link" disabled>
              Open download page
            </Button>
          )}
        </div>
      </div>
    </main>
  );
}
