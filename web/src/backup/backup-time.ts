/**
 * Backup names carry local wall-clock times ("2026-03-04" or "2026-03-04T09:05:00"). A bare date
 * given to `Date` is read as UTC midnight, which shows the day before west of Greenwich, so both
 * forms are read here as local time. Pre-migrate and pre-update backups put their sequence or
 * version in front of the date ("070-2026-03-04", "v0.3.2-2026-03-04").
 */
const CREATED_AT = /(?:^|-)(\d{4})-(\d{2})-(\d{2})(?:T(\d{2}):(\d{2}):(\d{2}))?$/;

export function parseBackupCreatedAt(text: string): Date | null {
  const m = CREATED_AT.exec(text);
  if (!m) return null;
  const [year = 0, month = 0, day = 0, hours = 0, minutes = 0, seconds = 0] = m.slice(1).map((part) => (part === undefined ? 0 : Number(part)));
  const at = new Date(year, month - 1, day, hours, minutes, seconds);
  return at.getMonth() === month - 1 && at.getDate() === day ? at : null;
}

/** The creation time in the user's format: a date alone when the name holds no time of day. */
export function formatBackupCreatedAt(text: string, locale?: string): string {
  const at = parseBackupCreatedAt(text);
  if (!at) return text;
  return text.includes('T')
    ? at.toLocaleString(locale, { dateStyle: 'medium', timeStyle: 'short' })
    : at.toLocaleDateString(locale, { dateStyle: 'medium' });
}
