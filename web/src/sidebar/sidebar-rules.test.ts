import { describe, expect, it } from 'vitest';
import type { Domain } from '../domain/domains';
import type { Project } from '../domain/projects';
import type { ProjectSearchHit, TaskSearchHit } from '../domain/search';
import { groupProjectsByDomain } from './group-projects';
import { releaseSidebarWidth, liveSidebarWidth } from './resize';
import { buildResultSnippet, plainTextOfMarkdown } from '../palette/result-snippet';

const domain = (id: string, name: string): Domain => ({ id, name, color: '#3b82f6' }) as Domain;
const project = (id: string, domainId: string | null, isInbox = 0): Project =>
  ({ id, name: id, domain_id: domainId, is_inbox: isInbox }) as Project;

describe('groupProjectsByDomain', () => {
  const domains = [domain('d-w', 'Work'), domain('d-h', 'home'), domain('d-e', 'Empty')];
  const projects = [project('inbox', null, 1), project('p1', 'd-w'), project('p2', null), project('p3', 'gone'), project('p4', 'd-h')];

  it('puts named groups first by name and every project without a known domain under one unnamed group', () => {
    const groups = groupProjectsByDomain(projects, domains, true);
    expect(groups.map((g) => [g.name, g.projects.map((p) => p.id)])).toEqual([
      ['Empty', []],
      ['home', ['p4']],
      ['Work', ['p1']],
      [null, ['p2', 'p3']],
    ]);
  });

  it('drops empty groups for routines', () => {
    expect(groupProjectsByDomain([project('r1', 'gone')], domains, false).map((g) => g.name)).toEqual([null]);
  });
});

describe('sidebar resizing', () => {
  it.each([
    [256, -300, 48],
    [256, 500, 400],
    [256, 20, 276],
  ])('from %i moved by %i is %i while dragging', (start, moved, live) => {
    expect(liveSidebarWidth(start, moved)).toBe(live);
  });

  it('folds to the rail under 180 and otherwise stores the rounded width', () => {
    expect(releaseSidebarWidth(179.6)).toEqual({ kind: 'rail' });
    expect(releaseSidebarWidth(180)).toEqual({ kind: 'width', width: 180 });
    expect(releaseSidebarWidth(250.6)).toEqual({ kind: 'width', width: 251 });
  });
});

describe('result snippets', () => {
  it.each([
    ['**bold** and _it_ and `code`', 'bold and it and code'],
    ['# Heading\n> quoted\n- [x] done\n3. third', 'Heading\nquoted\ndone\nthird'],
    ['see [the docs](http://x) ![pic](a.png)', 'see the docs pic'],
    ['```ts\nconst a = 1;\n```', 'const a = 1;\n'],
    ['above\n---\nbelow', 'above\n\nbelow'],
    ['cut off in **the mid', 'cut off in **the mid'],
    ['ends with **', 'ends with '],
    // Escaped marks are the reader's own characters: shown without the escape, never read as marks.
    ['\\[Bad\\](javascript:alert\\(1\\)) linkme', '[Bad](javascript:alert(1)) linkme'],
    ['2 \\* 3 \\* 4 and a \\_name\\_', '2 * 3 * 4 and a _name_'],
    ['a \\\\ backslash', 'a \\ backslash'],
  ])('%j reads as %j', (markdown, text) => {
    expect(plainTextOfMarkdown(markdown)).toBe(text);
  });

  const task = (source: 'head' | 'body', body: string | null): TaskSearchHit => ({
    type: 'task',
    id: 't',
    title: 'T',
    extra: { projectName: 'P', project_id: 'p', status: null, projectStatus: 'active', matchSource: source, bodyText: body },
  });
  const projectHit = (source: 'description' | 'body'): ProjectSearchHit => ({
    type: 'project',
    id: 'p',
    title: 'P',
    extra: { status: 'active', matchSource: source, bodyText: 'a  \n\n b' },
  });

  it('labels body matches and folds their white space, and leaves title matches without one', () => {
    expect(buildResultSnippet(task('head', 'x'))).toBeNull();
    expect(buildResultSnippet(task('body', 'x'.repeat(600)))?.text).toHaveLength(500);
    expect(buildResultSnippet(task('body', 'note'))).toEqual({ label: 'Description', text: 'note' });
    expect(buildResultSnippet(projectHit('description'))).toEqual({ label: 'Description', text: 'a b' });
    expect(buildResultSnippet(projectHit('body'))).toEqual({ label: 'Notes', text: 'a b' });
  });
});
