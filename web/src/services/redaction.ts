export const REDACTED = '<REDACTED>';

// A single quote counts as an opening or closing mark only at a word boundary, so the
// apostrophes of "can't" or "Bob's" neither leak the quoted run that follows nor pair
// with it. What the boundary rule leaves unpaired is then paired plainly.
const SINGLE_AT_BOUNDARY = /(?<![\p{L}\p{N}])'(?:[^']|(?<=[\p{L}\p{N}])'(?=[\p{L}\p{N}]))+?'(?![\p{L}\p{N}])/gu;
const SINGLE_PLAIN = /'[^']+'/g;
// The host writes names in quoted form, where an inner double quote is \" and does not close.
const DOUBLE_ESCAPED = /"(?:[^"\\]|\\.)+"/g;
const DOUBLE_PLAIN = /"[^"]+"/g;
const BACKQUOTED = /`[^`]+`/g;

/** Replaces every quoted run by a mark; messages keep their structure, not their values. */
export function redactMessage(message: string): string {
  return message
    .replace(SINGLE_AT_BOUNDARY, REDACTED)
    .replace(SINGLE_PLAIN, REDACTED)
    .replace(DOUBLE_ESCAPED, REDACTED)
    .replace(DOUBLE_PLAIN, REDACTED)
    .replace(BACKQUOTED, REDACTED);
}

/** Stacks name files and functions of the user's machine; only a blank one is kept. */
export function redactStack(stack: string): string {
  return stack.trim() === '' ? stack : REDACTED;
}

/** Keeps only the number and boolean members of a state object. */
export function keepScalarState(state: unknown): Record<string, number | boolean> | undefined {
  if (state === undefined || state === null) return undefined;
  const kept: Record<string, number | boolean> = {};
  if (typeof state !== 'object') return kept;
  for (const [key, value] of Object.entries(state)) {
    if (typeof value === 'number' || typeof value === 'boolean') kept[key] = value;
  }
  return kept;
}
