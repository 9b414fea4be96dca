import { RELEASE_CHANNEL } from '../data';
import { APP_VERSION, loadOsInfo, normalizeReportPlatform, osInfoText } from '../services/build-facts';
import { getNow, nowIso } from '../services/clock';
import type { ReportBaseline, ReportPlatform } from './report-payload';

export const COMMIT_SHA = 'unknown';

/** The platform a user agent names; "mac" is tested first, so an iPhone agent reads as macOS. */
export function platformFromUserAgent(userAgent?: string | null): ReportPlatform {
  if (!userAgent) return 'linux';
  const agent = userAgent.toLowerCase();
  if (agent.includes('mac')) return 'macos';
  if (agent.includes('iphone') || agent.includes('ipad')) return 'ios';
  if (agent.includes('android')) return 'android';
  if (agent.includes('win')) return 'windows';
  return 'linux';
}

function newSubmissionId(): string {
  return `sub-${getNow().getTime()}-${Math.random().toString(36).slice(2, 13)}`;
}

function versionOrUnknown(version: string | null): string {
  return version === null || version === '' ? 'unknown' : version;
}

/** A fresh baseline from what the page knows at once. */
export function buildReportBaseline(): ReportBaseline {
  return {
    app_version: APP_VERSION,
    commit_sha: COMMIT_SHA,
    build_variant: RELEASE_CHANNEL,
    platform: platformFromUserAgent(typeof navigator === 'undefined' ? null : navigator.userAgent),
    os_version: versionOrUnknown(osInfoText('version')),
    local_time: nowIso(),
    submission_id: newSubmissionId(),
  };
}

/** The platform and version as the shell's OS information service reports them. */
export async function readOsInfo(): Promise<{ platform: ReportPlatform; os_version: string }> {
  try {
    await loadOsInfo();
  } catch {
    // The fallbacks below stand.
  }
  return { platform: normalizeReportPlatform(osInfoText('platform')), os_version: versionOrUnknown(osInfoText('version')) };
}

export async function getReportBaseline(): Promise<ReportBaseline> {
  const baseline = buildReportBaseline();
  const os = await readOsInfo();
  return { ...baseline, platform: os.platform, os_version: os.os_version };
}
