import { Editor, type JSONContent } from '@tiptap/core';
import { afterEach, describe, expect, it } from 'vitest';
import { buildEditorExtensions, resolveFeatures } from './editor-extensions';
import { getMarkdown } from './markdown-dialect';

const editors: Editor[] = [];
afterEach(() => {
  for (const editor of editors.splice(0)) editor.destroy();
});

function editorWith(content: string | JSONContent): Editor {
  const editor = new Editor({ extensions: buildEditorExtensions({ features: resolveFeatures({ images: true }) }), content });
  editors.push(editor);
  return editor;
}

const roundTrip = (markdown: string): string => getMarkdown(editorWith(markdown));

const HASH = 'ab'.repeat(32);

describe('stored Markdown', { timeout: 30000 }, () => {
  it.each([
    ['headings', '# One\n\n## Two\n\n###### Six'],
    ['inline marks', 'Some **bold**, *italic*, ~~struck~~ and `code`.'],
    ['bullet list with nesting', '- one\n- two\n  - nested\n- three'],
    ['numbered list', '1. first\n2. second\n3. third'],
    ['checklist with a nested item', '- [ ] open\n- [x] done\n  - [ ] child'],
    ['fenced code with its language', '```ts\nconst a = 1;\n# not a heading\n```'],
    ['quote and rule', '> quoted\n\n---\n\nafter'],
    ['link', 'See [the site](https://example.com/a_b) or [mail](mailto:me@example.com).'],
    ['task and project links', '[task](task:0190) and [project](project:0191)'],
    ['hard break', 'line one\\\nline two'],
    ['stored image on its own line', `before\n\n![a shot](asset://image/${HASH}.png "Title")\n\nafter`],
    ['escaped marks', '\\*not italic\\* and \\[not a link\\] and snake_case_name'],
    ['escaped block starts', '\\# not a heading\n\n\\- not a list\n\n1\\. not numbered'],
  ])('%s survive a round trip unchanged', (_name, markdown) => {
    expect(roundTrip(markdown)).toBe(markdown);
  });

  it.each([
    ['other bullet markers become "-"', '* one\n* two', '- one\n- two'],
    ['HTML is read and written as text', '<b>bold?</b> <script>x</script>', '&lt;b&gt;bold?&lt;/b&gt; &lt;script&gt;x&lt;/script&gt;'],
    ['a single line break joins the lines', 'one\ntwo', 'one two'],
    ['a refused link stays literal text', '[x](javascript:alert(1))', '\\[x\\](javascript:alert(1))'],
    ['a data link stays literal text', '[x](data:text/html,hi)', '\\[x\\](data:text/html,hi)'],
    ['an outside image stays literal text', '![x](https://example.com/x.png)', '!\\[x\\](https://example.com/x.png)'],
    ['a file image stays literal text', '![x](file:///etc/passwd)', '!\\[x\\](file:///etc/passwd)'],
  ])('%s', (_name, markdown, expected) => {
    expect(roundTrip(markdown)).toBe(expected);
    expect(roundTrip(expected)).toBe(expected);
  });

  it('drops underline and the inline error block when written', () => {
    const editor = editorWith({
      type: 'doc',
      content: [
        { type: 'paragraph', content: [{ type: 'text', text: 'under', marks: [{ type: 'underline' }] }, { type: 'text', text: ' line' }] },
        { type: 'inlineError', attrs: { message: 'IMAGE_TOO_LARGE: Image too large (max 5MB)' } },
        { type: 'paragraph', content: [{ type: 'text', text: 'after' }] },
      ],
    });
    expect(getMarkdown(editor)).toBe('under line\n\nafter');
  });

  it('turns no stored link into an active anchor', () => {
    const editor = editorWith('[a](javascript:alert(1)) [b](JAVASCRIPT:x) [c](vbscript:x) <a href="javascript:x">d</a> [ok](https://e.com)');
    const hrefs = Array.from(editor.view.dom.querySelectorAll('a')).map((a) => a.getAttribute('href'));
    expect(hrefs).toEqual(['https://e.com']);
  });

  it('reads only content-addressed image sources', () => {
    const editor = editorWith(`![a](asset://image/${HASH}.png)\n\n![b](asset://image/../../etc/passwd)\n\n![c](asset://image/${HASH}.exe)`);
    const images: string[] = [];
    editor.state.doc.descendants((node) => {
      if (node.type.name === 'image') images.push(String(node.attrs['src']));
    });
    expect(images).toEqual([`asset://image/${HASH}.png`]);
  });
});
