export type NetworkErrorClass = 'timeout' | 'connection-refused' | 'dns-failure' | 'other';

export type UpdateCheckResult =
  | { kind: 'no-update' }
  | { kind: 'downgrade-attempt'; attemptedVersion: string; currentVersion: string }
  | { kind: 'install-aborted'; reason: 'backup-failed' }
  | { kind: 'pending-apply'; version: string; urgent: boolean }
  | { kind: 'malformed-manifest'; parseErrorCode: 'SCHEMA_INVALID'; manifestUrlHost: string }
  | { kind: 'feed-unreachable'; errorClass: NetworkErrorClass }
  | {
      kind: 'signature-invalid';
      errorCode: 'SIG_MISMATCH';
      manifestUrlHost: string;
      attemptedVersion: string;
      currentVersion: string;
    }
  | { kind: 'artifact-unavailable'; artifactUrlHost: string; httpStatus: number };

/** What the shell's updater answers to a check when a newer version is offered. */
export interface UpdateRecord {
  rid: number | string;
  currentVersion: string;
  version: string;
  date?: string | null;
  body?: string | null;
  rawJson: unknown;
}
