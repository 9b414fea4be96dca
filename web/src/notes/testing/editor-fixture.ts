import { Editor, type JSONContent } from '@tiptap/core';
import { buildEditorExtensions, resolveFeatures, type RichTextFeatures } from '../editor-extensions';
import type { EditorRuntime, NoteImageStore } from '../editor-runtime';

export const HASH_A = 'a1'.repeat(32);
export const HASH_B = 'b2'.repeat(32);

export interface RuntimeRecord {
  runtime: EditorRuntime;
  announced: string[];
  pasteAnnounced: string[];
  prompts: (string | null)[];
}

/** A runtime whose announcements are recorded and whose prompt answers from a list. */
export function recordingRuntime(store: NoteImageStore | null = null): RuntimeRecord {
  const record: RuntimeRecord = {
    announced: [],
    pasteAnnounced: [],
    prompts: [],
    runtime: {
      imageStorage: () => ({ entityType: 'task', entityId: 't1' }),
      imageStore: () => store,
      announce: (message) => record.announced.push(message),
      announcePaste: (message) => record.pasteAnnounced.push(message),
      promptForLink: () => (record.prompts.length > 0 ? (record.prompts.shift() ?? null) : null),
    },
  };
  return record;
}

const live: Editor[] = [];

export function makeEditor(
  content: string | JSONContent,
  { features = { images: true }, runtime = null }: { features?: Partial<RichTextFeatures>; runtime?: EditorRuntime | null } = {},
): Editor {
  const element = document.createElement('div');
  document.body.appendChild(element);
  const editor = new Editor({ element, extensions: buildEditorExtensions({ features: resolveFeatures(features), runtime }), content });
  live.push(editor);
  return editor;
}

export function destroyEditors(): void {
  for (const editor of live.splice(0)) {
    editor.view.dom.parentElement?.remove();
    editor.destroy();
  }
}

/** Types characters one by one through the editor's input handling, as a keyboard would. */
export function typeText(editor: Editor, text: string): void {
  for (const char of text) {
    const { from, to } = editor.state.selection;
    const handled = editor.view.someProp('handleTextInput', (handler) => handler(editor.view, from, to, char, () => editor.state.tr.insertText(char, from, to)));
    if (!handled) editor.view.dispatch(editor.state.tr.insertText(char, from, to));
  }
}

export function pressKey(editor: Editor, key: string, modifiers: KeyboardEventInit = {}): void {
  editor.view.dom.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...modifiers }));
}

interface FakeClipboard {
  files?: File[];
  text?: string;
  html?: string;
}

/** Dispatches a paste; jsdom has no DataTransfer, so the clipboard is a small stand-in. */
export function paste(editor: Editor, { files = [], text = '', html = '' }: FakeClipboard): void {
  const event = new Event('paste', { bubbles: true, cancelable: true });
  const clipboardData = {
    files,
    types: [...(text ? ['text/plain'] : []), ...(html ? ['text/html'] : []), ...(files.length ? ['Files'] : [])],
    getData: (type: string) => (type === 'text/plain' ? text : type === 'text/html' ? html : ''),
  };
  Object.defineProperty(event, 'clipboardData', { value: clipboardData });
  editor.view.dom.dispatchEvent(event);
}

export function pngFile(name: string): File {
  return new File([new Uint8Array([137, 80, 78, 71])], name, { type: 'image/png' });
}

export function nodeTypes(editor: Editor): string[] {
  const types: string[] = [];
  editor.state.doc.forEach((node) => types.push(node.type.name));
  return types;
}
