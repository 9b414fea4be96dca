export const DOMAIN_COLORS = [
  { name: 'Blue', value: '#3b82f6' },
  { name: 'Green', value: '#10b981' },
  { name: 'Amber', value: '#f59e0b' },
  { name: 'Red', value: '#ef4444' },
  { name: 'Purple', value: '#8b5cf6' },
  { name: 'Pink', value: '#ec4899' },
  { name: 'Teal', value: '#14b8a6' },
  { name: 'Orange', value: '#f97316' },
  { name: 'Indigo', value: '#6366f1' },
  { name: 'Lime', value: '#84cc16' },
  { name: 'Cyan', value: '#06b6d4' },
  { name: 'Violet', value: '#a855f7' },
] as const;

export const FALLBACK_DOMAIN_COLOR = '#3b82f6';

/** The first palette colour no domain uses yet; Blue once all are taken. */
export function nextDomainColor(used: readonly string[]): string {
  const taken = new Set(used.map((color) => color.toLowerCase()));
  return DOMAIN_COLORS.find((color) => !taken.has(color.value))?.value ?? FALLBACK_DOMAIN_COLOR;
}

/** The palette's name of a colour, or the raw value for one outside the palette. */
export function colorLabel(value: string): string {
  return DOMAIN_COLORS.find((color) => color.value === value.toLowerCase())?.name ?? value;
}
