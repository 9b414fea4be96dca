import { useId, useMemo, useRef, useState, type ReactNode } from 'react';
import { Button } from '../../shell/kit/Button';
import { Sheet, SheetContent, SheetDescription, SheetFooter, SheetHeader, SheetTitle } from '../../shell/kit/Sheet';
import type { DiagnosticLogEntry } from '../../services/diagnostic-log';
import type { BugReportOutcome, BugReportPayload, ReportBaseline, ReportContext } from '../report-payload';
import { formatFieldValue, recoveryCategoryLabel } from './composer-format';
import { LabeledSwitch } from './LabeledSwitch';
import { TransparencyFooter } from './TransparencyFooter';
import './composer.css';
import { countText } from '../../shell/count-text';

export type ComposerPhase =
  | { kind: 'idle' }
  | { kind: 'sending' }
  | { kind: 'done'; outcome: BugReportOutcome; noteEntered: boolean; report: BugReportPayload };

export interface DescribeBlockProps {
  value: string;
  onChange: (value: string) => void;
}

export interface ReportComposerProps {
  context: ReportContext;
  baseline: () => ReportBaseline;
  betaSubmit: (payload: BugReportPayload) => Promise<BugReportOutcome>;
  renderOutcome: (phase: ComposerPhase) => ReactNode;
  categoryDefault: string;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  renderHeaderCopy?: () => ReactNode;
  renderDescribe?: (props: DescribeBlockProps) => ReactNode;
  renderCategory?: () => ReactNode;
  renderAttachData?: () => ReactNode;
  renderScopedPreview?: () => ReactNode;
  getPayload?: () => BugReportPayload;
  logPreviewCopy?: { emptyText: string };
}

const DEFAULT_HEADER =
  'Tell us what happened. We send a diagnostic log and what kind of failure this was — no personal data is auto-collected, and your database file is never sent.';

function hasText(text: string): boolean {
  return text.trim() !== '';
}

function logLine(entry: DiagnosticLogEntry): string {
  return `${entry.error_type} · ${entry.feature_context} · ${entry.message}`;
}

export function DescribeBlock({ value, onChange, children }: DescribeBlockProps & { children?: ReactNode }) {
  const id = useId();
  const noteId = useId();
  return (
    <div className="composer-block">
      <label htmlFor={id} className="composer-label">
        Describe what happened
      </label>
      <p id={noteId} className="composer-note">
        Please avoid personal info — your report is sent as-is.
      </p>
      <textarea
        id={id}
        className="composer-textarea"
        rows={4}
        aria-describedby={noteId}
        value={value}
        onChange={(event) => onChange(event.target.value)}
      />
      {children}
    </div>
  );
}

export function LogPreview({ entries, emptyText }: { entries: DiagnosticLogEntry[]; emptyText: string }) {
  if (entries.length === 0) return <p className="composer-note">{emptyText}</p>;
  return (
    <ul className="composer-log" aria-label="Diagnostic log entries">
      {entries.map((entry) => (
        <li key={entry.id}>{logLine(entry)}</li>
      ))}
    </ul>
  );
}

export function PreviewGroup({
  name,
  summary,
  defaultOpen = false,
  children,
}: {
  name: string;
  summary: string;
  defaultOpen?: boolean;
  children: ReactNode;
}) {
  return (
    <details className="composer-group" open={defaultOpen}>
      <summary>
        <span className="composer-group-name">{name}</span>
        <span className="composer-group-summary">{summary}</span>
      </summary>
      <div className="composer-group-body">{children}</div>
    </details>
  );
}

function Rows({ rows }: { rows: [string, unknown][] }) {
  return (
    <dl className="composer-rows">
      {rows.map(([label, value], index) => (
        <div key={`${label}-${index}`} className="composer-row">
          <dt>{label}</dt>
          <dd>{formatFieldValue(value)}</dd>
        </div>
      ))}
    </dl>
  );
}

/** The one sheet behind every bug report: what the user writes, and exactly what is sent. */
export function ReportComposer(props: ReportComposerProps) {
  const { context, baseline, betaSubmit, renderOutcome, open, onOpenChange, getPayload, logPreviewCopy } = props;
  const [typed, setTyped] = useState('');
  const [attachLog, setAttachLog] = useState(true);
  const [phase, setPhase] = useState<ComposerPhase>({ kind: 'idle' });
  const sending = useRef(false);
  const previewBaseline = useMemo(() => baseline(), [baseline]);

  const payload: BugReportPayload = getPayload
    ? getPayload()
    : { ...context, description: hasText(typed) ? typed : '' };
  const log = payload.diagnostic_log ?? [];
  const trail = payload.action_trail ?? [];
  const snapshot = payload.view_snapshot ?? {};
  const canSend = phase.kind === 'idle' || (phase.kind === 'done' && phase.outcome === 'failed');

  const send = async () => {
    // One send per press, however fast the second click comes; a failed one may be retried.
    if (sending.current || !canSend) return;
    sending.current = true;
    const noteEntered = hasText(getPayload ? payload.description : typed);
    const report: BugReportPayload = { ...payload };
    if (!attachLog) delete report.diagnostic_log;
    setPhase({ kind: 'sending' });
    let outcome: BugReportOutcome;
    try {
      outcome = await betaSubmit(report);
    } catch {
      outcome = 'failed';
    }
    sending.current = false;
    setPhase({ kind: 'done', outcome, noteEntered, report });
  };

  const emptyLogText = logPreviewCopy?.emptyText;
  const { view, ...snapshotRest } = snapshot as Record<string, unknown>;

  return (
    <Sheet open={open} onOpenChange={onOpenChange}>
      <SheetContent
        side="right"
        showCloseButton={false}
        className="report-composer"
        onInteractOutside={(event) => event.preventDefault()}
      >
        <SheetHeader>
          <SheetTitle>Report a bug</SheetTitle>
          <SheetDescription>{props.renderHeaderCopy ? props.renderHeaderCopy() : DEFAULT_HEADER}</SheetDescription>
        </SheetHeader>
        <div className="composer-body">
          {props.renderDescribe ? props.renderDescribe({ value: typed, onChange: setTyped }) : <DescribeBlock value={typed} onChange={setTyped} />}
          {props.renderCategory ? (
            props.renderCategory()
          ) : (
            <div className="composer-block">
              <span className="composer-label">Category</span>
              <p>{recoveryCategoryLabel(snapshot as Record<string, unknown>)}</p>
            </div>
          )}
          <div className="composer-block">
            <LabeledSwitch label="Attach diagnostic log" checked={attachLog} onChange={setAttachLog} />
            {attachLog && (
              <div className="composer-log-scroll">
                <LogPreview entries={log} emptyText={emptyLogText ?? 'A diagnostic log is included with this report.'} />
              </div>
            )}
          </div>
          {props.renderAttachData ? (
            props.renderAttachData()
          ) : (
            <div className="composer-block">
              <LabeledSwitch label="Attach Data" checked={false} onChange={() => {}} disabled />
              <p className="composer-note">There&apos;s no task or project to attach from this screen.</p>
            </div>
          )}
          <section className="composer-block" aria-label="What's being sent">
            <h3 className="composer-section-title">What&apos;s being sent</h3>
            <PreviewGroup name="Your description" summary={`${payload.description.length} characters`} defaultOpen>
              <p className="composer-description-preview">{payload.description === '' ? '—' : payload.description}</p>
            </PreviewGroup>
            <PreviewGroup
              name="App & device"
              summary={`${previewBaseline.app_version} · ${previewBaseline.build_variant} · ${previewBaseline.platform}`}
            >
              <Rows
                rows={[
                  ['App version', previewBaseline.app_version],
                  ['Build', previewBaseline.commit_sha],
                  ['Variant', previewBaseline.build_variant],
                  ['Platform', previewBaseline.platform],
                  ['OS version', previewBaseline.os_version],
                  ['Local time', previewBaseline.local_time],
                ]}
              />
            </PreviewGroup>
            <PreviewGroup name="Your recent actions" summary={countText(trail.length, 'action', 'actions')}>
              {trail.length === 0 ? (
                <p className="composer-note">No recent actions recorded.</p>
              ) : (
                <ol className="composer-trail">
                  {trail.map((entry, index) => (
                    <li key={`${entry.at}-${index}`}>{entry.label.replaceAll('_', ' ')}</li>
                  ))}
                </ol>
              )}
            </PreviewGroup>
            <PreviewGroup name="What's on screen" summary={formatFieldValue(view)} defaultOpen>
              <Rows rows={[['View', view], ...Object.entries(snapshotRest)]} />
            </PreviewGroup>
            {props.renderScopedPreview?.()}
            {attachLog && (
              <PreviewGroup name="Diagnostic log" summary={countText(log.length, 'entry', 'entries')}>
                <LogPreview entries={log} emptyText={emptyLogText ?? 'A diagnostic log is included.'} />
              </PreviewGroup>
            )}
            <TransparencyFooter />
          </section>
          <div className="composer-outcome">{renderOutcome(phase)}</div>
        </div>
        <SheetFooter>
          <Button onClick={() => void send()} aria-disabled={!canSend}>
            Send report
          </Button>
          <Button variant="outline" onClick={() => onOpenChange(false)}>
            Cancel
          </Button>
        </SheetFooter>
      </SheetContent>
    </Sheet>
  );
}
