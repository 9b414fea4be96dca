export interface MarkdownHeading {
  level: number;
  text: string;
  /** Offset of the heading's line in the text. */
  position: number;
  id: string;
  ordinal: number;
}

const HEADING_LINE = /^(#{1,6})\s+(.*)$/;

/** The headings of a Markdown text, outside fenced code blocks. */
export function parseMarkdownHeadings(markdown: string): MarkdownHeading[] {
  const headings: MarkdownHeading[] = [];
  let fence: string | null = null;
  let offset = 0;
  for (const line of markdown.split('\n')) {
    const start = offset;
    offset += line.length + 1;
    const trimmed = line.trimStart();
    if (fence !== null) {
      if (trimmed.startsWith(fence)) fence = null;
      continue;
    }
    if (trimmed.startsWith('```') || trimmed.startsWith('~~~')) {
      fence = trimmed.slice(0, 3);
      continue;
    }
    const match = HEADING_LINE.exec(line);
    if (!match) continue;
    const text = (match[2] ?? '').replace(/(?:^|\s+)#+\s*$/, '').trim();
    if (!text) continue;
    const ordinal = headings.length;
    headings.push({ level: match[1]?.length ?? 1, text, position: start, id: `heading-${ordinal}-${text}`, ordinal });
  }
  return headings;
}

export interface HeadingNode<T> {
  heading: T;
  children: HeadingNode<T>[];
}

/** Each heading sits under the nearest earlier heading of a lower level. */
export function buildHeadingTree<T extends { level: number }>(headings: readonly T[]): HeadingNode<T>[] {
  const roots: HeadingNode<T>[] = [];
  const open: HeadingNode<T>[] = [];
  for (const heading of headings) {
    const node: HeadingNode<T> = { heading, children: [] };
    while (open.length > 0 && (open[open.length - 1]?.heading.level ?? 0) >= heading.level) open.pop();
    const parent = open[open.length - 1];
    if (parent) parent.children.push(node);
    else roots.push(node);
    open.push(node);
  }
  return roots;
}
