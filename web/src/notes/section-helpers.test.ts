import { describe, expect, it, vi } from 'vitest';
import { slugifyFileName } from './file-name';
import { createImageReleaser } from './image-release';
import { buildHeadingTree, parseMarkdownHeadings, type HeadingNode, type MarkdownHeading } from './headings';
import { countWords, markdownToPlainText, wordCountLabel } from './plain-text';

describe('slugifyFileName', () => {
  it.each([
    ['Überblick: Q3/Q4 plans!', 'notes', 'uberblick-q3q4-plans'],
    ['  Many   spaces\there ', 'notes', 'many-spaces-here'],
    ['!!! ??? ***', 'description', 'description'],
    ['★☆', 'notes', 'notes'],
    ['a'.repeat(80), 'notes', 'a'.repeat(60)],
    ['Café — Crème brûlée', 'notes', 'cafe-creme-brulee'],
  ])('%j -> %j', (text, fallback, expected) => {
    expect(slugifyFileName(text, fallback)).toBe(expected);
  });
});

describe('parseMarkdownHeadings', () => {
  it('finds headings with their level, offset and ordinal, and skips fenced code', () => {
    const md = ['# Plan ##', 'text', '```sh', '# not a heading', '```', '~~~', '## nor this', '~~~', '### Steps', '#', '####### seven', '#no-space'].join('\n');
    expect(parseMarkdownHeadings(md)).toEqual([
      { level: 1, text: 'Plan', position: 0, id: 'heading-0-Plan', ordinal: 0 },
      { level: 3, text: 'Steps', position: md.indexOf('### Steps'), id: 'heading-1-Steps', ordinal: 1 },
    ]);
  });

  it('builds the tree under the nearest earlier lower level', () => {
    const tree = buildHeadingTree(parseMarkdownHeadings('## A\n### A1\n#### A1a\n## B\n# C\n### C1'));
    const shape = (nodes: HeadingNode<MarkdownHeading>[]): unknown[] => nodes.map((n) => [n.heading.text, shape(n.children)]);
    expect(shape(tree)).toEqual([
      ['A', [['A1', [['A1a', []]]]]],
      ['B', []],
      ['C', [['C1', []]]],
    ]);
  });
});

describe('plain text and word count', () => {
  it('removes the Markdown marks', () => {
    const md = [
      '# Title',
      '',
      'Some **bold**, *italic*, ~~struck~~ and `code` with [a link](https://e.com) and ![a shot](asset://image/x.png).',
      '',
      '- item',
      '- [x] done',
      '1. first',
      '> quoted',
      '',
      '---',
      '```ts',
      'const a = 1;',
      '```',
      'escaped \\*stars\\* stay',
    ].join('\n');
    expect(markdownToPlainText(md).split('\n').filter(Boolean)).toEqual([
      'Title',
      'Some bold, italic, struck and code with a link and a shot.',
      'item',
      'done',
      'first',
      'quoted',
      'const a = 1;',
      'escaped *stars* stay',
    ]);
  });

  it.each([
    ['', 0, '0 words'],
    ['   \n ', 0, '0 words'],
    ['# One', 1, '1 word'],
    ['- [ ] buy milk\n- [x] call **Sam**', 4, '4 words'],
    ['unfinished **', 1, '1 word'],
    ['/', 0, '0 words'],
    ['call Sam / Jo — 2 times', 5, '5 words'],
  ])('%j has %i words', (md, count, label) => {
    expect(countWords(md)).toBe(count);
    expect(wordCountLabel(countWords(md))).toBe(label);
  });
});

describe('image release', () => {
  it('releases only the images pasted while open that the closing text no longer holds', async () => {
    const unlink = vi.fn(async () => {});
    const releaser = createImageReleaser(unlink);
    const a = 'a'.repeat(64);
    const b = 'b'.repeat(64);
    releaser.pasted({ hash: a, linkId: 'link-a' });
    releaser.pasted({ hash: b, linkId: 'link-b' });
    await releaser.release(`kept ![](asset://image/${a}.png) and ![](asset://image/${'c'.repeat(64)}.png)`);
    expect(unlink.mock.calls).toEqual([[b, 'link-b']]);
    await releaser.release('');
    expect(unlink).toHaveBeenCalledTimes(1);
  });
});
