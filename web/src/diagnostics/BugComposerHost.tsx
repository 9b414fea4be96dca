import { useBugReporterStore } from './bug-reporter-store';
import { BugComposer } from './composer/BugComposer';

/** Draws the composer while the bug reporter store has it open. */
export function BugComposerHost() {
  const open = useBugReporterStore((s) => s.open);
  const crashRecovery = useBugReporterStore((s) => s.crashRecovery);
  const closeComposer = useBugReporterStore((s) => s.closeComposer);
  if (!open) return null;
  return <BugComposer open crashRecovery={crashRecovery} onOpenChange={(next) => !next && closeComposer()} />;
}
