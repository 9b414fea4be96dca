/** Compact texts of cell values, and the duration grammar of the duration editor. */

/** YYYY-MM-DD as "<month>.<day>", with ".<yy>" outside the current year. */
export function formatCellDate(text: string | null | undefined, today: Date = new Date()): string {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text ?? '');
  if (!match) return '—';
  const date = new Date(Number(match[1]), Number(match[2]) - 1, Number(match[3]));
  if (Number.isNaN(date.getTime()) || date.getDate() !== Number(match[3])) return '—';
  const short = `${date.getMonth() + 1}.${date.getDate()}`;
  return date.getFullYear() === today.getFullYear() ? short : `${short}.${String(date.getFullYear()).slice(-2)}`;
}

export function formatDuration(minutes: number | null | undefined): string {
  if (!minutes) return '—';
  if (minutes < 60) return `${minutes}m`;
  const hours = Math.floor(minutes / 60);
  const rest = minutes % 60;
  return rest === 0 ? `${hours}h` : `${hours}h ${rest}m`;
}

export function formatDurationInput(minutes: number | null | undefined): string {
  if (!minutes || minutes <= 0) return '';
  if (minutes < 60) return String(minutes);
  const hours = Math.floor(minutes / 60);
  const rest = minutes % 60;
  return rest === 0 ? `${hours}h` : `${hours}h${rest}m`;
}

/** Minutes, null for an empty text, or undefined when the text is not a duration. */
export function parseDuration(text: string): number | null | undefined {
  const value = text.trim().toLowerCase();
  if (value === '') return null;
  const mixed = /^(\d+)h\s*(\d+)m?$/.exec(value);
  if (mixed) return Number(mixed[1]) * 60 + Number(mixed[2]);
  const hours = /^(\d+)h$/.exec(value);
  if (hours) return Number(hours[1]) * 60;
  const minutes = /^(\d+)m?$/.exec(value);
  return minutes ? Number(minutes[1]) : undefined;
}

/** A stored "HH:MM:SS" (or "HH:MM") in 12-hour form, "—" when unset or unreadable. */
export function formatStartTime(stored: string | null | undefined): string {
  const match = /^(\d{2}):(\d{2})/.exec(stored ?? '');
  if (!match) return '—';
  const hour = Number(match[1]);
  if (hour > 23 || Number(match[2]) > 59) return '—';
  const twelve = hour % 12 === 0 ? 12 : hour % 12;
  return `${twelve}:${match[2]} ${hour < 12 ? 'AM' : 'PM'}`;
}

/** The time input's value ("HH:MM", or "HH:MM:SS" where the input yields seconds) as stored. */
export function startTimeFromInput(value: string): string | null | undefined {
  if (value === '') return null;
  const match = /^(\d{2}):(\d{2})(?::(\d{2})(?:\.\d+)?)?$/.exec(value);
  if (!match) return undefined;
  return `${match[1]}:${match[2]}:${match[3] ?? '00'}`;
}

/** How a date is typed where the platform's own date field would not fit. */
export const DATE_TEXT_PLACEHOLDER = 'YYYY-MM-DD';

/** A four-digit year of at least 2000, then a two-digit month and day. */
export function isCompleteDate(text: string): boolean {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  return match !== null && Number(match[1]) >= 2000;
}
