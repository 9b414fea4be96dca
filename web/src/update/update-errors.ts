import type { NetworkErrorClass, UpdateCheckResult } from './update-results';
import { hostErrorMessage, normalizeHostError } from '../bridge/host-error';

const errorText = hostErrorMessage;

function hostOfAddress(address: string): string {
  try {
    const host = new URL(address).host;
    return host === '' ? 'unknown' : host;
  } catch {
    return 'unknown';
  }
}

/** The host the failing request went to, with its port when it has one. */
export function errorHost(error: unknown): string {
  const url = normalizeHostError(error).fields['url'];
  if (typeof url === 'string') return hostOfAddress(url);
  const match = /for url \(([^)]*)\)/.exec(errorText(error));
  return match ? hostOfAddress(match[1] ?? '') : 'unknown';
}

export function networkClass(error: unknown): NetworkErrorClass {
  const text = errorText(error).toUpperCase();
  if (/TIMEOUT|TIMED OUT|TIMEDOUT/.test(text)) return 'timeout';
  if (/ECONNREFUSED|CONNECTION REFUSED/.test(text)) return 'connection-refused';
  if (/ENOTFOUND|DNS/.test(text)) return 'dns-failure';
  return 'other';
}

export function classifyCheckError(error: unknown): UpdateCheckResult {
  const text = errorText(error).toLowerCase();
  if ((text.includes(' line ') && text.includes(' column ')) || text.includes('could not fetch a valid release json')) {
    return { kind: 'malformed-manifest', parseErrorCode: 'SCHEMA_INVALID', manifestUrlHost: errorHost(error) };
  }
  return { kind: 'feed-unreachable', errorClass: networkClass(error) };
}

const SIGNATURE_FAULTS = [
  'signature verification failed',
  'invalid encoding in minisign data',
  'unexpected signature algorithm',
  'unexpected key id',
  'unsupported algorithm',
];

export function classifyInstallError(
  error: unknown,
  versions: { attemptedVersion: string; currentVersion: string },
): UpdateCheckResult {
  const text = errorText(error);
  const lower = text.toLowerCase();
  if (SIGNATURE_FAULTS.some((fault) => lower.includes(fault))) {
    return { kind: 'signature-invalid', errorCode: 'SIG_MISMATCH', manifestUrlHost: errorHost(error), ...versions };
  }
  const status = /status:\s*([0-9]{3})/.exec(text);
  if (status) return { kind: 'artifact-unavailable', artifactUrlHost: errorHost(error), httpStatus: Number(status[1]) };
  return { kind: 'feed-unreachable', errorClass: networkClass(error) };
}
