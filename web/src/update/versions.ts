/** Versions of exactly three whole-number parts, compared part by part, major first. */
export type Version = readonly [number, number, number];

export function parseVersion(text: unknown): Version | null {
  if (typeof text !== 'string') return null;
  const parts = text.split('.');
  if (parts.length !== 3 || !parts.every((p) => /^[0-9]+$/.test(p))) return null;
  return [Number(parts[0]), Number(parts[1]), Number(parts[2])];
}

/** Negative when a is lower, zero when equal, positive when greater. */
function compareVersions(a: Version, b: Version): number {
  for (let i = 0; i < 3; i += 1) {
    const d = (a[i] ?? 0) - (b[i] ?? 0);
    if (d !== 0) return d;
  }
  return 0;
}

/** True when a is greater than b; null when either is not a version. */
export function isVersionGreater(a: string, b: string): boolean | null {
  const va = parseVersion(a);
  const vb = parseVersion(b);
  if (!va || !vb) return null;
  return compareVersions(va, vb) > 0;
}

export function versionOrder(a: string, b: string): number | null {
  const va = parseVersion(a);
  const vb = parseVersion(b);
  return va && vb ? compareVersions(va, vb) : null;
}
