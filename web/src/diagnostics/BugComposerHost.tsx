import { useBugReporterStore } from './bug-reporter-store';
import { BugComposer } from './composer/BugComposer';
import type { ReportReaders } from './report-data';

/** Draws the composer while the bug reporter store has it open. */
export function BugComposerHost({ readers }: { readers: ReportReaders }) {
  const open = useBugReporterStore((s) => s.open);
  const crashRecovery = useBugReporterStore((s) => s.crashRecovery);
  const closeComposer = useBugReporterStore((s) => s.closeComposer);
  if (!open) return null;
  return <BugComposer readers={readers} open crashRecovery={crashRecovery} onOpenChange={(next) => !next && closeComposer()} />;
}
