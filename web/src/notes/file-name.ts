/** A file-name-safe slug: plain lower-case letters, digits and dashes, at most 60 characters. */
export function slugifyFileName(text: string, fallback = 'notes'): string {
  const slug = text
    .toLowerCase()
    .normalize('NFKD')
    .replace(/\p{M}/gu, '')
    .replace(/[^a-z0-9\s-]/g, '')
    .trim()
    .replace(/\s+/g, '-')
    .slice(0, 60);
  return slug || fallback;
}
