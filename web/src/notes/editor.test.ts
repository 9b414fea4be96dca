import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createDebouncer } from './debouncer';
import type { NoteImageStore } from './editor-runtime';
import { isAllowedLinkUrl, LINK_REFUSED_ANNOUNCEMENT } from './link-policy';
import { getMarkdown } from './markdown-dialect';
import { sanitizePastedHtml } from './sanitize-html';
import { matchSlashItems } from './slash-items';
import { slashMenuKey } from './slash-menu-plugin';
import {
  destroyEditors,
  HASH_A,
  HASH_B,
  makeEditor,
  nodeTypes,
  paste,
  pngFile,
  pressKey,
  recordingRuntime,
  typeText,
} from './testing/editor-fixture';

afterEach(() => destroyEditors());

describe('isAllowedLinkUrl', () => {
  it.each([
    ['https://example.com', true],
    ['  HTTP://example.com  ', true],
    ['mailto:me@example.com', true],
    ['task:0190f', true],
    ['Project:0190f', true],
    ['javascript:alert(1)', false],
    [' JavaScript:alert(1)', false],
    ['data:text/html,<b>', false],
    ['file:///etc/passwd', false],
    ['vbscript:x', false],
    ['/relative/path', false],
    ['', false],
  ])('%j -> %s', (url, allowed) => {
    expect(isAllowedLinkUrl(url)).toBe(allowed);
  });
});

describe('sanitizePastedHtml', () => {
  it('keeps the text structure and drops scripts, styles, handlers and data images', () => {
    const html =
      '<style>p{color:red}</style><script>alert(1)</script>' +
      '<p style="color:red" onclick="x()" data-foo="1" aria-label="z">Hi <strong>there</strong></p>' +
      '<img src="data:image/png;base64,AAAA" alt="d"><img src="https://e.com/a.png" onerror="x()">' +
      '<a href="javascript:alert(1)">bad</a><a href="https://e.com" target="_top">good</a>' +
      '<iframe src="https://e.com"></iframe><svg><circle/></svg><form><input value="x"><button>b</button></form>';
    const out = sanitizePastedHtml(html);
    expect(out).toBe(
      '<p>Hi <strong>there</strong></p><img alt="d"><img src="https://e.com/a.png"><a>bad</a><a href="https://e.com">good</a>b',
    );
  });

  it('keeps the marks of a pasted checklist and nothing else of the kind', () => {
    const html =
      '<ul data-type="taskList"><li data-type="taskItem" data-checked="true">a</li>' +
      '<li data-type="other" data-checked="maybe">b</li></ul><p data-type="taskList">c</p>';
    expect(sanitizePastedHtml(html)).toBe(
      '<ul data-type="taskList"><li data-type="taskItem" data-checked="true">a</li><li>b</li></ul><p>c</p>',
    );
  });
});

describe('createDebouncer', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it('reports the latest value after the wait, or at the max wait during a steady run', () => {
    const seen: string[] = [];
    const debouncer = createDebouncer<string>((v) => seen.push(v), { wait: 500, maxWait: 5000 });
    debouncer.call('a');
    vi.advanceTimersByTime(499);
    expect(seen).toEqual([]);
    debouncer.call('ab');
    vi.advanceTimersByTime(500);
    expect(seen).toEqual(['ab']);
    expect(debouncer.isPending()).toBe(false);

    for (let t = 0; t < 12000; t += 200) {
      debouncer.call(`run-${t}`);
      vi.advanceTimersByTime(200);
    }
    expect(seen).toEqual(['ab', 'run-4800', 'run-9800']);
    vi.advanceTimersByTime(500);
    expect(seen.at(-1)).toBe('run-11800');
  });

  it('flush hands the value on at once and cancel drops it', () => {
    const seen: string[] = [];
    const debouncer = createDebouncer<string>((v) => seen.push(v), { wait: 500, maxWait: 5000 });
    debouncer.call('x');
    debouncer.flush();
    expect(seen).toEqual(['x']);
    debouncer.flush();
    expect(seen).toEqual(['x']);
    debouncer.call('y');
    expect(debouncer.isPending()).toBe(true);
    expect(debouncer.cancel()).toBe('y');
    vi.advanceTimersByTime(6000);
    expect(seen).toEqual(['x']);
  });
});

describe('slash menu', { timeout: 30000 }, () => {
  const menuOf = (editor: ReturnType<typeof makeEditor>) => slashMenuKey.getState(editor.state);

  it('follows its substring rule', () => {
    expect(matchSlashItems('quo').map((i) => i.label)).toEqual(['Quote']);
    expect(matchSlashItems('que')).toEqual([]);
    expect(matchSlashItems('LIST').map((i) => i.label)).toEqual(['Bullet list', 'Numbered list', 'Checklist']);
    expect(matchSlashItems('')).toHaveLength(10);
  });

  it('opens at a block start or after a blank, not inside a word or a code block', () => {
    const editor = makeEditor('');
    typeText(editor, '/');
    expect(menuOf(editor)?.active).toBe(true);
    typeText(editor, 'hea');
    expect(menuOf(editor)?.items.map((i) => i.id)).toEqual(['h1', 'h2', 'h3']);
    typeText(editor, ' ');
    expect(menuOf(editor)?.active).toBe(false);

    const word = makeEditor('');
    typeText(word, 'and/or');
    expect(menuOf(word)?.active).toBe(false);
    typeText(word, ' /');
    expect(menuOf(word)?.active).toBe(true);

    const code = makeEditor('```\nx\n```');
    code.commands.setTextSelection(3);
    typeText(code, ' /');
    expect(menuOf(code)?.active).toBe(false);
  });

  it('moves the highlight without wrapping, applies it with Enter and closes with Escape', () => {
    const editor = makeEditor('');
    typeText(editor, '/');
    pressKey(editor, 'ArrowUp');
    expect(menuOf(editor)?.index).toBe(0);
    pressKey(editor, 'ArrowDown');
    pressKey(editor, 'ArrowDown');
    expect(menuOf(editor)?.index).toBe(2);
    for (let i = 0; i < 20; i += 1) pressKey(editor, 'ArrowDown');
    expect(menuOf(editor)?.index).toBe(9);
    pressKey(editor, 'Escape');
    expect(menuOf(editor)?.active).toBe(false);
    typeText(editor, 'q');
    expect(menuOf(editor)?.active).toBe(false);

    const quote = makeEditor('');
    typeText(quote, 'Intro ');
    typeText(quote, '/quo');
    pressKey(quote, 'Enter');
    expect(getMarkdown(quote)).toBe('> Intro ');
    expect(quote.isActive('blockquote')).toBe(true);

    const heading = makeEditor('');
    typeText(heading, '/2');
    pressKey(heading, 'Enter');
    typeText(heading, 'Plan');
    expect(getMarkdown(heading)).toBe('## Plan');
  });
});

describe('links', { timeout: 30000 }, () => {
  it('turns typed Markdown link syntax into a link only for allowed addresses', () => {
    const editor = makeEditor('');
    typeText(editor, 'see [docs](https://e.com/d) and [x](javascript:alert(1))');
    expect(getMarkdown(editor)).toBe('see [docs](https://e.com/d) and \\[x\\](javascript:alert(1))');
    expect(Array.from(editor.view.dom.querySelectorAll('a'), (a) => a.getAttribute('href'))).toEqual(['https://e.com/d']);
  });

  it('Ctrl+K links the selection, and refuses an active scheme with an announcement', () => {
    const record = recordingRuntime();
    const editor = makeEditor('word here', { runtime: record.runtime });
    editor.commands.setTextSelection({ from: 1, to: 5 });
    record.prompts.push('javascript:alert(1)');
    pressKey(editor, 'k', { ctrlKey: true });
    expect(record.announced).toEqual([LINK_REFUSED_ANNOUNCEMENT]);
    expect(editor.view.dom.querySelector('a')).toBeNull();

    record.prompts.push('  https://e.com  ');
    pressKey(editor, 'k', { ctrlKey: true });
    expect(getMarkdown(editor)).toBe('[word](https://e.com) here');

    record.prompts.push(null);
    editor.commands.setTextSelection({ from: 6, to: 10 });
    pressKey(editor, 'k', { ctrlKey: true });
    expect(getMarkdown(editor)).toBe('[word](https://e.com) here');
  });

  it('pastes a lone address as a link, but sends copied web HTML through the sanitiser', () => {
    const editor = makeEditor('');
    paste(editor, { text: '  https://e.com/page  ' });
    expect(getMarkdown(editor)).toBe('[https://e.com/page](https://e.com/page)');

    const fromPage = makeEditor('');
    paste(fromPage, { text: 'https://e.com/page', html: '<a href="https://e.com/page" onclick="x()">Page</a><script>x</script>' });
    expect(getMarkdown(fromPage)).toBe('[Page](https://e.com/page)');
  });

  it('pastes plain text as Markdown, and as typed text after Ctrl+Shift+V', () => {
    const editor = makeEditor('');
    paste(editor, { text: '**bold** and _it_' });
    expect(getMarkdown(editor)).toBe('**bold** and *it*');

    const plain = makeEditor('');
    pressKey(plain, 'V', { ctrlKey: true, shiftKey: true });
    paste(plain, { text: '**bold** https://e.com' });
    expect(getMarkdown(plain)).toBe('\\*\\*bold\\*\\* https://e.com');
  });
});

describe('image paste', { timeout: 30000 }, () => {
  function storeFailingOn(failures: Record<string, unknown>): NoteImageStore & { stored: string[] } {
    const stored: string[] = [];
    return {
      stored,
      storeImage: vi.fn(async (_type: string, _id: string, file: File) => {
        if (file.name in failures) throw failures[file.name];
        stored.push(file.name);
        const hash = file.name === 'a.png' ? HASH_A : HASH_B;
        return { path: `asset://image/${hash}.png`, linkId: `link-${file.name}` };
      }),
      setImageAltText: vi.fn(async () => {}),
      imageUrl: async (name: string) => `data:,${name}`,
      releaseImage: vi.fn(async () => {}),
    };
  }

  it('inserts every stored image in order and shows a failure in place', async () => {
    const store = storeFailingOn({
      'big.png': { name: 'ImageError', code: 'IMAGE_TOO_LARGE', message: 'IMAGE_TOO_LARGE: Image too large (max 5MB)' },
    });
    const record = recordingRuntime(store);
    const editor = makeEditor('Before', { runtime: record.runtime });
    editor.commands.focus('end');
    paste(editor, { files: [pngFile('a.png'), pngFile('big.png'), new File(['x'], 'notes.txt', { type: 'text/plain' }), pngFile('b.png')] });
    await vi.waitFor(() => expect(record.pasteAnnounced).toEqual(['Pasted 2 images']));
    expect(store.storeImage).toHaveBeenCalledTimes(3);
    expect(nodeTypes(editor)).toEqual(['paragraph', 'image', 'inlineError', 'image', 'paragraph']);
    expect(editor.view.dom.querySelector('[role="alert"]')?.textContent).toBe('IMAGE_TOO_LARGE: Image too large (max 5MB)');
    expect(getMarkdown(editor)).toBe(`Before\n\n![](asset://image/${HASH_A}.png)\n\n![](asset://image/${HASH_B}.png)`);
  });

  it('stops after a storage failure and announces nothing when no image was stored', async () => {
    const store = storeFailingOn({ 'a.png': { code: 'IMAGE_STORE_DISK_FULL', message: 'IMAGE_STORE_DISK_FULL: Couldn\'t save image — disk full.' } });
    const record = recordingRuntime(store);
    const editor = makeEditor('', { runtime: record.runtime });
    paste(editor, { files: [pngFile('a.png'), pngFile('b.png')] });
    await vi.waitFor(() => expect(nodeTypes(editor)).toContain('inlineError'));
    await new Promise((resolve) => setTimeout(resolve, 10));
    expect(store.storeImage).toHaveBeenCalledTimes(1);
    expect(record.pasteAnnounced).toEqual([]);

    const thrown = storeFailingOn({ 'a.png': 'boom' });
    const other = makeEditor('', { runtime: recordingRuntime(thrown).runtime });
    paste(other, { files: [pngFile('a.png')] });
    await vi.waitFor(() => expect(other.view.dom.querySelector('[role="alert"]')?.textContent).toBe('boom'));
  });

  it('takes an image paste without inserting anything when the note stores no images', () => {
    const editor = makeEditor('Keep', { runtime: null });
    paste(editor, { files: [pngFile('a.png')], text: 'fallback text' });
    expect(getMarkdown(editor)).toBe('Keep');
  });
});
