import { useEffect } from 'react';
import { Button } from '../../shell/kit/Button';
import { InlineAlert } from '../../shell/kit/InlineAlert';
import { showErrorToast, showInfoToast, showSuccessToast } from '../../shell/notices/toast-store';
import { SUPPORT_EMAIL } from '../../services/build-settings';
import { sanitizeReportPayload, truncateLogForTransport } from '../report-filters';
import type { BugReportPayload } from '../report-payload';
import type { ComposerPhase } from './ReportComposer';

export const REPORT_ON_ITS_WAY = "Thanks — your report's on its way.";
export const reportFailedText = (): string =>
  `We couldn't send your report right now. Please email it to us at ${SUPPORT_EMAIL} instead.`;

/** The report as it would have gone out, for the user to send by e-mail. */
export function reportText(report: BugReportPayload): string {
  return JSON.stringify(truncateLogForTransport(sanitizeReportPayload(report)), null, 2);
}

async function copyReport(report: BugReportPayload): Promise<void> {
  try {
    await navigator.clipboard.writeText(reportText(report));
    showInfoToast('Copied.');
  } catch {
    showErrorToast("Couldn't copy. Try again.");
  }
}

/**
 * A report that went out or into the outbox closes the composer. One that could not even be
 * stored keeps the composer open with what the user wrote, and offers the report to copy.
 */
export function BugComposerOutcome({ phase, onClose }: { phase: ComposerPhase; onClose: () => void }) {
  useEffect(() => {
    if (phase.kind !== 'done') return;
    if (phase.outcome === 'failed') {
      showErrorToast(reportFailedText());
      return;
    }
    showSuccessToast(REPORT_ON_ITS_WAY);
    onClose();
    // Runs once per finished send; onClose is a fresh function on every render.
  }, [phase]);

  if (phase.kind !== 'done' || phase.outcome !== 'failed') return null;
  return (
    <InlineAlert type="error">
      <p>{reportFailedText()}</p>
      <Button variant="outline" size="sm" onClick={() => void copyReport(phase.report)}>
        Copy report
      </Button>
    </InlineAlert>
  );
}
