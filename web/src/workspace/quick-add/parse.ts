/** The tokens of a quick-add line: "#project", "@tag" and "^flag". */

export interface ParsedQuickAdd {
  title: string;
  projectName: string | null;
  tags: string[];
  flags: string[];
}

// A marker followed by characters that are neither white space nor another marker.
const token = (marker: string) => new RegExp(`\\${marker}([^\\s#@^]+)`, 'g');

function namesOf(text: string, marker: string): string[] {
  return [...text.matchAll(token(marker))].map((match) => match[1] ?? '');
}

function unique(names: readonly string[]): string[] {
  return [...new Set(names)];
}

/**
 * Tags and flags are lower-cased, counted once and taken out of the title; the project token
 * stays in until a project is found for it (the last "#" token names it).
 */
export function parseQuickAddText(text: string): ParsedQuickAdd {
  const projects = namesOf(text, '#');
  const tags = unique(namesOf(text, '@').map((name) => name.toLowerCase()));
  const flags = unique(namesOf(text, '^').map((name) => name.toLowerCase()));
  const title = text.replace(token('@'), '').replace(token('^'), '').trim();
  return { title, projectName: projects[projects.length - 1] ?? null, tags, flags };
}

/** The title with the last "#name" cut out, once a project of that name was found. */
export function withoutProjectToken(title: string, projectName: string): string {
  const at = title.lastIndexOf(`#${projectName}`);
  return at < 0 ? title : title.slice(0, at) + title.slice(at + projectName.length + 1);
}
