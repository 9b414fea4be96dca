import { Extension, type AnyExtension, type Editor } from '@tiptap/core';
import Link from '@tiptap/extension-link';
import Underline from '@tiptap/extension-underline';
import { Markdown, type MarkdownStorage } from 'tiptap-markdown';
import { isStoredImageSource } from './image-source';
import { isAllowedLinkUrl } from './link-policy';

/** The part of the Markdown reader these rules touch. */
interface InlineToken {
  attrGet(name: string): string | null;
  children: InlineToken[] | null;
}
type RenderRule = (tokens: InlineToken[], idx: number, options: unknown, env: unknown, self: Renderer) => string;
interface Renderer {
  rules: Record<string, RenderRule | undefined>;
  renderToken(tokens: InlineToken[], idx: number, options: unknown): string;
  renderInlineAsText(tokens: InlineToken[], options: unknown, env: unknown): string;
}
interface MarkdownIt {
  validateLink(url: string): boolean;
  renderer: Renderer;
  utils: { escapeHtml(text: string): string };
}

const patched = new WeakSet<MarkdownIt>();

/**
 * Reading rules of the stored text: a link whose address fails the scheme check, or an image that is
 * not one of ours, stays as the literal text it was, so nothing is lost and nothing active is made.
 */
function applyReadingRules(md: MarkdownIt): void {
  if (patched.has(md)) return;
  patched.add(md);
  md.validateLink = (url: string) => isAllowedLinkUrl(url) || isStoredImageSource(url);
  const renderImage: RenderRule = md.renderer.rules.image ?? ((tokens, idx, options, env, self) => self.renderToken(tokens, idx, options));
  md.renderer.rules.image = (tokens, idx, options, env, self) => {
    const token = tokens[idx];
    const src = token?.attrGet('src') ?? '';
    if (token && isStoredImageSource(src)) return renderImage(tokens, idx, options, env, self);
    const alt = token?.children ? self.renderInlineAsText(token.children, options, env) : '';
    const title = token?.attrGet('title');
    const literal = `![${alt}](${src}${title ? ` "${title}"` : ''})`;
    return md.utils.escapeHtml(literal);
  };
}

const ReadingRules = Extension.create({
  name: 'noteMarkdownReadingRules',
  addStorage() {
    return { markdown: { parse: { setup: applyReadingRules } } };
  },
});

/** Underline has no Markdown form: the text stays, the mark is dropped when the note is written. */
const UnderlineWithoutMarkdown = Underline.extend({
  addStorage() {
    return { markdown: { serialize: { open: '', close: '' } } };
  },
});

/** Checklists are written without blank lines between items, like bullet lists. */
const TightChecklists = Extension.create({
  name: 'noteTightChecklists',
  addGlobalAttributes() {
    return [
      {
        types: ['taskList'],
        attributes: {
          tight: {
            default: true,
            parseHTML: (element: HTMLElement) => element.getAttribute('data-tight') === 'true' || !element.querySelector('p'),
            renderHTML: (attributes: Record<string, unknown>) => (attributes['tight'] ? { 'data-tight': 'true' } : {}),
          },
        },
      },
    ];
  },
});

const escapeAddress = (href: string): string => href.replace(/[()"]/g, '\\$&');

/** Links are always written as [text](address), never in the angle-bracket short form. */
export const NoteLink = Link.extend({
  addStorage() {
    return {
      markdown: {
        serialize: {
          open: '[',
          close: (_state: unknown, mark: { attrs: Record<string, unknown> }) => {
            const href = escapeAddress(String(mark.attrs['href'] ?? ''));
            const title = mark.attrs['title'] ? ` "${String(mark.attrs['title']).replace(/"/g, '\\"')}"` : '';
            return `](${href}${title})`;
          },
          mightHaveNewlines: true,
        },
        parse: {},
      },
    };
  },
});

export function markdownExtensions(): AnyExtension[] {
  return [
    Markdown.configure({
      html: false,
      tightLists: true,
      bulletListMarker: '-',
      linkify: false,
      breaks: false,
      transformPastedText: true,
      transformCopiedText: false,
    }),
    ReadingRules,
    TightChecklists,
    UnderlineWithoutMarkdown,
  ];
}

export function getMarkdown(editor: Editor): string {
  const storage = (editor.storage as unknown as { markdown?: MarkdownStorage }).markdown;
  return storage ? storage.getMarkdown() : '';
}
