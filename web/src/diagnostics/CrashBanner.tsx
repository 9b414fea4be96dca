import { useEffect, useState } from 'react';
import { Button } from '../shell/kit/Button';
import { openComposer } from './bug-reporter-store';
import { getCrashMarker, keepCrashDetection } from './crash-marker';
import { readFullDiagnosticLog } from '../services/diagnostic-log';
import { getReportBaseline } from './report-baseline';
import { sendCrashReport } from './report-send';
import './crash-banner.css';

export const CRASH_BANNER_TEXT = 'We noticed Kestrow closed unexpectedly last time — want to send a report?';

// Once per start: the automatic report is sent once, and the prompt is not offered again.
let prompted = false;

async function sendAutomaticReport(): Promise<void> {
  try {
    const baseline = await getReportBaseline();
    await sendCrashReport({ variant: 'beta', payload: baseline });
  } catch {
    await sendCrashReport({ variant: 'beta' });
  }
}

async function recoveredLog(): Promise<boolean> {
  try {
    return (await readFullDiagnosticLog()).length > 0;
  } catch {
    return false;
  }
}

// The banner's buttons go with it; the view is where the user goes on from.
function focusPrimaryView(): void {
  document.querySelector<HTMLElement>('[data-slot="primary-region"]')?.focus();
}

/** After an unclean end of the previous run: an automatic report, and an offer to write one. */
export function CrashBanner() {
  const [shown, setShown] = useState<{ logRecovered: boolean } | null>(null);

  useEffect(() => {
    let live = true;
    void (async () => {
      if (prompted || !(await getCrashMarker()) || !live || prompted) return;
      prompted = true;
      const logRecovered = await recoveredLog();
      void sendAutomaticReport();
      if (live) setShown({ logRecovered });
    })();
    return () => {
      live = false;
    };
  }, []);

  if (!shown) return null;
  return (
    <div className="crash-banner" data-slot="crash-banner">
      <p role="status" className="crash-banner-text">
        {CRASH_BANNER_TEXT}
      </p>
      <div className="crash-banner-actions">
        <Button
          size="sm"
          onClick={() => {
            // Focused first, so the composer hands focus back to the view when it closes.
            focusPrimaryView();
            openComposer({ logRecovered: shown.logRecovered });
            setShown(null);
          }}
        >
          Send
        </Button>
        <Button
          size="sm"
          variant="ghost"
          onClick={() => {
            void keepCrashDetection().then(() => {
              setShown(null);
              focusPrimaryView();
            });
          }}
        >
          Dismiss
        </Button>
      </div>
    </div>
  );
}
