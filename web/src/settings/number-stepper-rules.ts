/** Digits only, as they are typed. */
export function digitsOnly(text: string): string {
  return text.replace(/\D+/g, '');
}

/** A typed number is held to the range, not snapped to the step; empty means no change. */
export function committedStepperValue(text: string, min: number, max: number): number | null {
  if (text === '') return null;
  const value = Number.parseInt(text, 10);
  if (!Number.isFinite(value)) return null;
  return Math.min(max, Math.max(min, value));
}
