import { RELEASE_CHANNEL } from '../data';
import { invoke } from '../bridge/invoke';
import { APP_VERSION } from './build-settings';

export { APP_VERSION };

export const WINDOWS_11_MIN_BUILD = 22000;

export type ReportPlatform = 'windows' | 'macos' | 'linux' | 'ios' | 'android';

type OsPart = 'platform' | 'version' | 'arch';

/** What the shell's OS information service answered; null where it gave nothing or has not been read yet. */
let osInfo: Record<OsPart, string | null> = { platform: null, version: null, arch: null };
let osInfoLoad: Promise<void> | null = null;

async function osPart(name: OsPart): Promise<string | null> {
  try {
    const value = await invoke(`plugin:os|${name}`);
    return typeof value === 'string' ? value : null;
  } catch {
    return null;
  }
}

/**
 * Reads the shell's OS information once per page, so that the immediate enrichment can use it.
 * Parts the service cannot answer keep their fallbacks.
 */
export function loadOsInfo(): Promise<void> {
  osInfoLoad ??= (async () => {
    const [platform, version, arch] = await Promise.all([osPart('platform'), osPart('version'), osPart('arch')]);
    osInfo = { platform, version, arch };
  })();
  return osInfoLoad;
}

const PLATFORMS: readonly string[] = ['windows', 'macos', 'linux', 'ios', 'android'];

export function normalizePlatform(name: unknown): ReportPlatform {
  return typeof name === 'string' && PLATFORMS.includes(name) ? (name as ReportPlatform) : 'linux';
}

export const normalizeReportPlatform = normalizePlatform;

export function deviceTypeFor(platform: ReportPlatform): 'desktop' | 'mobile' {
  return platform === 'ios' || platform === 'android' ? 'mobile' : 'desktop';
}

/** A readable operating-system name from the platform and its raw version text. */
export function friendlyOsVersion(platform: ReportPlatform, version: string): string {
  const three = /^(\d+)\.(\d+)\.(\d+)/.exec(version);
  const one = three ? null : /^(\d+)/.exec(version);
  const majorText = three?.[1] ?? one?.[1];
  if (majorText === undefined) return 'unknown';
  const major = Number(majorText);
  if (!Number.isFinite(major)) return 'unknown';
  switch (platform) {
    case 'windows': {
      if (major !== 10) return `Windows ${major}`;
      const build = three ? Number(three[3]) : undefined;
      return build !== undefined && build >= WINDOWS_11_MIN_BUILD ? 'Windows 11' : 'Windows 10';
    }
    case 'macos':
      return `macOS ${major}`;
    case 'ios':
      return `iOS ${major}`;
    case 'android':
      return `Android ${major}`;
    default:
      return `Ubuntu ${major}`;
  }
}

/** One part of the OS information as loaded so far, or null where the service gave none. */
export function osInfoText(part: OsPart): string | null {
  return osInfo[part];
}

export interface PlatformEnrichment {
  platform: ReportPlatform;
  os_version: string;
  app_version: string;
  build_variant: string;
  architecture: string;
  device_type: 'desktop' | 'mobile';
  cohort: string;
}

/** The build and platform facts every analytics event carries. */
export function getPlatformEnrichment(): PlatformEnrichment {
  const platform = normalizePlatform(osInfo.platform ?? 'linux');
  const version = osInfo.version ?? '';
  return {
    platform,
    os_version: version === '' ? 'unknown' : friendlyOsVersion(platform, version),
    app_version: APP_VERSION,
    build_variant: RELEASE_CHANNEL,
    architecture: osInfo.arch ?? 'unknown',
    device_type: deviceTypeFor(platform),
    cohort: RELEASE_CHANNEL,
  };
}
