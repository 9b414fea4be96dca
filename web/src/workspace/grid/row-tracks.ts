/**
 * Column tracks that do not depend on what the cells hold. A content-sized track makes every
 * row take part in sizing every column, so one edited cell lays out the whole grid again; with
 * each content-sized track at its column's width, the header and every row lay out on their own.
 */
export function rowTracks(template: string): string {
  return template.replace(/minmax\(\s*min-content\s*,\s*([^()]+?)\s*\)/g, '$1');
}
