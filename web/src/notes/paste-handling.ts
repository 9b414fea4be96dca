import { Extension, type Editor } from '@tiptap/core';
import { Fragment, Slice, type Node as PmNode } from '@tiptap/pm/model';
import { Plugin, PluginKey, TextSelection } from '@tiptap/pm/state';
import type { EditorView } from '@tiptap/pm/view';
import type { EditorRuntime } from './editor-runtime';
import { DEFAULT_PASTE_ERROR } from './inline-error-node';
import { sanitizePastedHtml } from './sanitize-html';

export interface PasteHandlingOptions {
  runtime: EditorRuntime | null;
  smartPaste: boolean;
}

const SINGLE_ADDRESS = /^https?:\/\/\S+$/;
const STOPPING_CODES = new Set(['ENOSPC', 'EACCES', 'EPERM']);

/**
 * Puts a block at the selection and the caret in the text after it, so the next insert lands after
 * this one instead of replacing it.
 */
export function insertBlockAtSelection(view: EditorView, node: PmNode): void {
  const tr = view.state.tr.replaceSelectionWith(node, false);
  let at = -1;
  tr.doc.descendants((child, pos) => {
    if (at >= 0) return false;
    if (child === node) at = pos;
    return at < 0;
  });
  if (at < 0) return;
  const after = at + node.nodeSize;
  const next = tr.doc.nodeAt(after);
  if (!next?.isTextblock) {
    const paragraph = view.state.schema.nodes['paragraph'];
    if (paragraph) tr.insert(after, paragraph.create());
  }
  tr.setSelection(TextSelection.near(tr.doc.resolve(after + 1)));
  view.dispatch(tr.scrollIntoView());
}

function failureOf(error: unknown): { message: string; code: string } {
  if (typeof error === 'string') return { message: error, code: '' };
  if (error && typeof error === 'object') {
    const { message, code } = error as { message?: unknown; code?: unknown };
    return { message: typeof message === 'string' ? message : '', code: typeof code === 'string' ? code : '' };
  }
  return { message: '', code: '' };
}

async function pasteImages(editor: Editor, runtime: EditorRuntime, files: File[]): Promise<void> {
  const storage = runtime.imageStorage();
  const store = runtime.imageStore();
  if (!storage || !store) return;
  const { image, inlineError } = editor.schema.nodes;
  let stored = 0;
  for (const file of files) {
    try {
      const result = await store.storeImage(storage.entityType, storage.entityId, file);
      if (editor.isDestroyed || !image) return;
      insertBlockAtSelection(editor.view, image.create({ src: result.path, alt: '', linkId: result.linkId }));
      stored += 1;
    } catch (error) {
      if (editor.isDestroyed) return;
      const { message, code } = failureOf(error);
      if (inlineError) insertBlockAtSelection(editor.view, inlineError.create({ message: message || DEFAULT_PASTE_ERROR }));
      if (message.includes('IMAGE_STORE_') || STOPPING_CODES.has(code)) break;
    }
  }
  if (stored > 0) runtime.announcePaste(stored === 1 ? 'Pasted 1 image' : `Pasted ${stored} images`);
}

function insertPlainText(view: EditorView, text: string): void {
  const { schema } = view.state;
  const paragraph = schema.nodes['paragraph'];
  const lines = text.replace(/\r\n?/g, '\n').split('\n');
  if (lines.length === 1 || !paragraph) {
    view.dispatch(view.state.tr.insertText(text.replace(/\r?\n/g, ' ')).scrollIntoView());
    return;
  }
  const blocks = lines.map((line) => paragraph.create(null, line ? schema.text(line) : null));
  view.dispatch(view.state.tr.replaceSelection(new Slice(Fragment.from(blocks), 1, 1)).scrollIntoView());
}

function linkAddress(editor: Editor, address: string): void {
  const link = editor.schema.marks['link'];
  if (!link) return;
  if (!editor.state.selection.empty) {
    editor.chain().setLink({ href: address }).run();
    return;
  }
  const tr = editor.state.tr.replaceSelectionWith(editor.schema.text(address, [link.create({ href: address })]), false);
  tr.removeStoredMark(link);
  editor.view.dispatch(tr.scrollIntoView());
}

/**
 * Ctrl+Shift+V arms a plain paste; otherwise images are stored, a lone web address becomes a link, and
 * the rest goes on to the toolkit with its HTML sanitised.
 */
export const PasteHandling = Extension.create<PasteHandlingOptions>({
  name: 'pasteHandling',
  // Ahead of the link extension's own paste handler.
  priority: 1100,

  addOptions() {
    return { runtime: null, smartPaste: true };
  },

  addProseMirrorPlugins() {
    const editor = this.editor;
    const { runtime, smartPaste } = this.options;
    let plainArmed = false;
    return [
      new Plugin({
        key: new PluginKey('pasteHandling'),
        props: {
          transformPastedHTML: (html) => sanitizePastedHtml(html),
          handleKeyDown(_view, event) {
            if ((event.ctrlKey || event.metaKey) && event.shiftKey && event.key.toLowerCase() === 'v') plainArmed = true;
            return false;
          },
          handlePaste(view, event) {
            const data = event.clipboardData;
            if (!data) return false;
            if (plainArmed) {
              plainArmed = false;
              insertPlainText(view, data.getData('text/plain'));
              return true;
            }
            if (!smartPaste) return false;
            const files = Array.from(data.files);
            if (files.some((file) => file.type.startsWith('image/'))) {
              const images = files.filter((file) => file.type.startsWith('image/'));
              if (runtime) void pasteImages(editor, runtime, images);
              return true;
            }
            const text = data.getData('text/plain').trim();
            if (!data.getData('text/html') && SINGLE_ADDRESS.test(text)) {
              linkAddress(editor, text);
              return true;
            }
            return false;
          },
        },
      }),
    ];
  },
});
