/** What the recovery screen is shown for. */
export type RecoveryMode =
  | { kind: 'corruption' }
  | { kind: 'backup-failure' }
  | { kind: 'migration-failure'; cause: 'update-failure' | 'migration-crash' };

export type BootFinding =
  | { kind: 'corruption' }
  | { kind: 'pending-update-failed' }
  | { kind: 'migration-error'; message: string };

/** The migration runner's text for a failed pre-migration backup names one of these. */
export function isPreMigrationBackupFailure(message: string): boolean {
  const lower = message.toLowerCase();
  return lower.includes('pre-migration backup failed') || lower.includes('§bak-mig-02') || lower.includes('safety net');
}

export function recoveryModeFor(finding: BootFinding): RecoveryMode {
  switch (finding.kind) {
    case 'corruption':
      return { kind: 'corruption' };
    case 'pending-update-failed':
      return { kind: 'migration-failure', cause: 'update-failure' };
    case 'migration-error':
      return isPreMigrationBackupFailure(finding.message)
        ? { kind: 'backup-failure' }
        : { kind: 'migration-failure', cause: 'migration-crash' };
  }
}

/** What the recovery screen is given: its mode and details, and the start-up's handlers. */
export interface RecoveryScreenProps {
  mode: RecoveryMode;
  technicalDetails: string | null;
  actionError: string | null;
  exportingDamaged: boolean;
  outboxHydration: Promise<void>;
  onRestore(sourcePath: string, confirmationToken: string): Promise<void>;
  onStartFresh(confirmationToken: string): Promise<void>;
  /** True once the damaged file was written where the user chose; null when the user cancelled the dialog. */
  onExportDamaged(): Promise<boolean | null>;
  onContinue(): Promise<void>;
}
