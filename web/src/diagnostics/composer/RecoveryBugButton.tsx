import { useEffect, useRef, useState } from 'react';
import { Button } from '../../shell/kit/Button';
import { buildReportBaseline } from '../report-baseline';
import type { ReportContext } from '../report-payload';
import { submitBugReportWithTimeout } from '../report-send';
import { BugIcon } from '../../shell/kit/icons';
import { REPORT_ON_ITS_WAY } from './BugComposerOutcome';
import { ReportComposer, type ComposerPhase } from './ReportComposer';

export const RECOVERY_CLOSE_DELAY_MS = 2000;

export function RecoveryReportOutcome({
  phase,
  recoveryKind,
  onClose,
}: {
  phase: ComposerPhase;
  recoveryKind: string;
  onClose: () => void;
}) {
  const closes = phase.kind === 'done' && phase.outcome !== 'failed';
  useEffect(() => {
    if (!closes) return;
    const timer = setTimeout(onClose, RECOVERY_CLOSE_DELAY_MS);
    return () => clearTimeout(timer);
    // The delay runs once per finished send.
  }, [closes]);

  if (phase.kind === 'idle') return null;
  if (phase.kind === 'sending') return <p role="status">Sending…</p>;
  if (phase.outcome !== 'failed') return <p role="status">{REPORT_ON_ITS_WAY}</p>;
  const text =
    recoveryKind === 'corruption'
      ? 'We couldn\'t save your report right now. Close this and use "Export damaged file" below to email it to us instead.'
      : "We couldn't save your report right now. Your data is safe — you can keep going with recovery.";
  return <p role="alert">{phase.noteEntered ? `${text} Your note wasn't sent either.` : text}</p>;
}

export interface RecoveryBugButtonProps {
  mode: { kind: string };
  technicalDetails: string;
  outboxHydration?: Promise<unknown> | null;
  /** The recovery screen's report context for its mode and details. */
  buildContext: (mode: { kind: string }, technicalDetails: string) => ReportContext;
}

/** The recovery screen's "Report a bug": a fresh composer on every click. */
export function RecoveryBugButton({ mode, technicalDetails, outboxHydration, buildContext }: RecoveryBugButtonProps) {
  const [composer, setComposer] = useState<{ key: number; context: ReportContext } | null>(null);
  const [open, setOpen] = useState(false);
  const buttonRef = useRef<HTMLButtonElement>(null);

  const openComposer = () => {
    setComposer((previous) => ({ key: (previous?.key ?? 0) + 1, context: buildContext(mode, technicalDetails) }));
    setOpen(true);
  };
  const close = () => {
    setOpen(false);
    buttonRef.current?.focus();
  };

  return (
    <>
      <Button ref={buttonRef} variant="outline" size="icon" className="bug-button-round" aria-label="Report a bug" onClick={openComposer}>
        <BugIcon />
      </Button>
      {composer && (
        <ReportComposer
          key={composer.key}
          context={composer.context}
          baseline={buildReportBaseline}
          categoryDefault="bug"
          open={open}
          onOpenChange={(next) => (next ? setOpen(true) : close())}
          betaSubmit={async (payload) => {
            // An unreadable outbox only leaves earlier reports out of view; this report still sends.
            await Promise.resolve(outboxHydration).catch(() => {});
            return submitBugReportWithTimeout(payload);
          }}
          renderOutcome={(phase) => <RecoveryReportOutcome phase={phase} recoveryKind={mode.kind} onClose={close} />}
        />
      )}
    </>
  );
}
