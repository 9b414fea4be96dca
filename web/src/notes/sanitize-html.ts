import createDOMPurify, { type DOMPurify } from 'dompurify';
import { isAllowedLinkUrl } from './link-policy';

const ALLOWED_TAGS = [
  'p', 'br', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'strong', 'em', 'b', 'i', 'u', 's', 'code', 'pre',
  'ul', 'ol', 'li', 'blockquote', 'hr', 'a', 'img', 'span',
];
const FORBIDDEN_TAGS = [
  'style', 'script', 'iframe', 'object', 'embed', 'svg', 'math', 'foreignObject', 'link', 'meta', 'form',
  'input', 'button',
];
const ADDRESS_ATTRIBUTES = new Set(['href', 'src']);

let purifier: DOMPurify | null = null;

/** Checklists pasted from another note keep their marks; no other data attribute survives. */
function keepsChecklistMark(tag: string, name: string, value: string): boolean {
  if (name === 'data-type') return (tag === 'ul' && value === 'taskList') || (tag === 'li' && value === 'taskItem');
  if (name === 'data-checked') return tag === 'li' && (value === 'true' || value === 'false' || value === '');
  return true;
}

function instance(): DOMPurify {
  if (purifier) return purifier;
  const made = createDOMPurify(window);
  made.addHook('uponSanitizeAttribute', (node, data) => {
    const tag = node.nodeName.toLowerCase();
    if (ADDRESS_ATTRIBUTES.has(data.attrName) && !isAllowedLinkUrl(data.attrValue)) data.keepAttr = false;
    if (!keepsChecklistMark(tag, data.attrName, data.attrValue)) data.keepAttr = false;
  });
  purifier = made;
  return made;
}

export function sanitizePastedHtml(html: string): string {
  return instance().sanitize(html, {
    ALLOWED_TAGS,
    ALLOWED_ATTR: ['href', 'src', 'alt', 'title', 'class', 'data-type', 'data-checked'],
    ADD_URI_SAFE_ATTR: ['data-type', 'data-checked'],
    FORBID_TAGS: FORBIDDEN_TAGS,
    ALLOW_DATA_ATTR: false,
    ALLOW_ARIA_ATTR: false,
    ALLOWED_URI_REGEXP: /^(?:https?|mailto|task|project):/i,
  });
}
