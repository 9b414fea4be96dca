/** The schemes a note may link to; anything else (javascript:, data:, file: ...) never becomes an anchor. */
const ALLOWED_LINK = /^(?:https?|mailto|task|project):/i;

export function isAllowedLinkUrl(text: string): boolean {
  return ALLOWED_LINK.test(text.trim());
}

export const LINK_REFUSED_ANNOUNCEMENT =
  'Link not added — only http, https, mailto, task, and project links are allowed';
