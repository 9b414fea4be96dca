import type { ProjectSearchHit, TaskSearchHit } from '../domain/search';

export const SNIPPET_MAX_CHARS = 500;

export interface ResultSnippet {
  label: 'Description' | 'Notes';
  text: string;
}

// A backslash-escaped mark is a character the writer typed: held aside while the marks go, then
// put back as it reads.
const ESCAPED_MARK = /\\([\\`*_{}[\]()#+\-.!|<>~])/g;
const HELD = /\uE000(\d+)\uE001/g;

/** Markdown reduced to the words a reader sees. */
export function plainTextOfMarkdown(markdown: string): string {
  const held: string[] = [];
  const hidden = markdown.replace(ESCAPED_MARK, (_, mark: string) => `\uE000${held.push(mark) - 1}\uE001`);
  return stripMarks(hidden).replace(HELD, (_, index: string) => held[Number(index)] ?? '');
}

function stripMarks(markdown: string): string {
  return (
    markdown
      .replace(/```[^\n]*\n?([\s\S]*?)(```|$)/g, '$1')
      .replace(/`([^`\n]*)`/g, '$1')
      .replace(/!\[([^\]]*)\]\([^)]*\)/g, '$1')
      .replace(/\[([^\]]*)\]\([^)]*\)/g, '$1')
      .replace(/^[ \t]*([-*_])([ \t]*\1){2,}[ \t]*$/gm, '')
      .replace(/^[ \t]*#{1,6}[ \t]+/gm, '')
      .replace(/^[ \t]*(>[ \t]?)+/gm, '')
      .replace(/^[ \t]*([-*+]|\d+[.)])[ \t]+(\[[ xX]\][ \t]+)?/gm, '')
      .replace(/(\*\*|__)(.+?)\1/g, '$2')
      .replace(/(\*|_)(\S(?:.*?\S)?)\1/g, '$2')
      // An excerpt may end inside a mark that never closes.
      .replace(/(\*{1,2}|_{1,2}|`+|!?\[[^\]]*|\]\([^)]*)$/, '')
  );
}

/** The body text of a match outside the title, or null for a title match. */
export function buildResultSnippet(hit: TaskSearchHit | ProjectSearchHit): ResultSnippet | null {
  if (hit.extra.matchSource === 'head' || !hit.extra.bodyText) return null;
  const text = plainTextOfMarkdown(hit.extra.bodyText).replace(/\s+/g, ' ').trim().slice(0, SNIPPET_MAX_CHARS);
  if (text === '') return null;
  const label = hit.type === 'task' || hit.extra.matchSource === 'description' ? 'Description' : 'Notes';
  return { label, text };
}
