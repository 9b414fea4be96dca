import { useEffect, useState } from 'react';
import { Button } from '../shell/kit/Button';
import { EmptyState } from '../shell/kit/EmptyState';
import { exportDiagnosticLog } from './diagnostic-export';
import { readFullDiagnosticLog, readSessionDiagnosticLog, type DiagnosticLogEntry } from '../services/diagnostic-log';
import { getOutboxSummary, type OutboxSummary } from '../services/outbox';
import './diagnostics-panel.css';

export const EXPORT_FAILED_TEXT = 'That export didn’t complete. Check the folder, then try again.';
const QUIET_REASONS: ReadonlySet<string> = new Set(['cancelled', 'unsupported']);

/** This run's errors, the reports still waiting, and an export of the whole log. */
export function DiagnosticsPanel() {
  const [entries, setEntries] = useState<DiagnosticLogEntry[]>([]);
  const [outbox, setOutbox] = useState<OutboxSummary>({ queuedCount: 0, entries: [] });
  const [exportFailed, setExportFailed] = useState(false);

  useEffect(() => {
    let live = true;
    readSessionDiagnosticLog().then(
      (found) => live && setEntries(found),
      () => {},
    );
    getOutboxSummary().then(
      (summary) => live && setOutbox(summary),
      () => {},
    );
    return () => {
      live = false;
    };
  }, []);

  const runExport = async () => {
    setExportFailed(false);
    let failed: boolean;
    try {
      const result = await exportDiagnosticLog(await readFullDiagnosticLog());
      failed = !result.success && !QUIET_REASONS.has(result.reason);
    } catch {
      failed = true;
    }
    setExportFailed(failed);
  };

  return (
    <div className="diagnostics-panel" data-slot="diagnostics-panel">
      {entries.length === 0 ? (
        <EmptyState message="No diagnostic entries this session." testId="diagnostics-empty" announceText={null} />
      ) : (
        <ul className="diagnostics-entries" aria-label="Errors captured this session">
          {entries.map((entry) => (
            <li key={entry.id}>
              {entry.timestamp} · <span className="diagnostics-type">{entry.error_type}</span> · {entry.feature_context} ·{' '}
              {entry.message}
            </li>
          ))}
        </ul>
      )}
      <div>
        <Button variant="outline" onClick={() => void runExport()}>
          Export full diagnostic log
        </Button>
      </div>
      {exportFailed && (
        <p role="status" className="diagnostics-warning">
          {EXPORT_FAILED_TEXT}{' '}
          <Button variant="link" size="xs" onClick={() => void runExport()}>
            Try again
          </Button>
        </p>
      )}
      {outbox.queuedCount > 0 && (
        <section className="diagnostics-outbox" aria-label="Undelivered reports">
          <h4 className="diagnostics-outbox-title">Undelivered reports</h4>
          <ul>
            {outbox.entries.map((entry) => (
              <li key={entry.id} className="diagnostics-queued-at">
                {entry.queuedAt}
              </li>
            ))}
          </ul>
        </section>
      )}
    </div>
  );
}
