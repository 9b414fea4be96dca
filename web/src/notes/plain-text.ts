const ESCAPED = /\\([!-/:-@[-`{-~])/g;
const HELD_OPEN = '\uE000';
const HELD_CLOSE = '\uE001';

/** The text of a note with its Markdown marks removed, white space kept as it was. */
export function markdownToPlainText(markdown: string): string {
  // Escaped characters are literal text: hold them aside so no mark rule touches them.
  const held = markdown.replace(ESCAPED, (_m, char: string) => `${HELD_OPEN}${char.charCodeAt(0)}${HELD_CLOSE}`);
  const stripped = held
    .replace(/^\s*(?:```|~~~).*$/gm, '')
    .replace(/^\s{0,3}([-*_])(?:\s*\1){2,}\s*$/gm, '')
    .replace(/!\[([^\]]*)\]\([^)]*\)/g, '$1')
    .replace(/\[([^\]]*)\]\([^)]*\)/g, '$1')
    .replace(/`([^`]*)`/g, '$1')
    .replace(/^\s{0,3}#{1,6}\s+/gm, '')
    .replace(/^(?:\s*>)+\s?/gm, '')
    .replace(/^(\s*)[-*+]\s+\[[ xX]\]\s+/gm, '$1')
    .replace(/^(\s*)[-*+]\s+/gm, '$1')
    .replace(/^(\s*)\d+[.)]\s+/gm, '$1')
    .replace(/(\*\*|__|~~)(.+?)\1/g, '$2')
    .replace(/([*_])(.+?)\1/g, '$2')
    .replace(/[*_~`[\]!(]+\s*$/, '');
  return stripped.replace(new RegExp(`${HELD_OPEN}(\\d+)${HELD_CLOSE}`, 'g'), (_m, code: string) => String.fromCharCode(Number(code)));
}

export function countWords(markdown: string): number {
  const text = markdownToPlainText(markdown).trim();
  // A run of marks alone ("/" that opens the block menu, a dash) is not a word.
  return text === '' ? 0 : text.split(/\s+/).filter((token) => /[\p{L}\p{N}]/u.test(token)).length;
}

export function wordCountLabel(count: number): string {
  return count === 1 ? '1 word' : `${count} words`;
}
