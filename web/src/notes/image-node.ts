import { Node, mergeAttributes, type NodeViewRenderer } from '@tiptap/core';
import type { MarkdownNodeSpec } from 'tiptap-markdown';
import type { EditorRuntime } from './editor-runtime';
import { isStoredImageSource } from './image-source';

export interface ImageNodeOptions {
  /** The interactive view (image, alt-text box); without it the node draws a plain image. */
  nodeView: NodeViewRenderer | null;
  /** Read by the view for the image's address and its alt-text writes. */
  runtime: EditorRuntime | null;
}

const serializeImage: MarkdownNodeSpec['serialize'] = (state, node) => {
  const src = String(node.attrs['src'] ?? '').replace(/[()]/g, '\\$&');
  const title = node.attrs['title'] ? ` "${String(node.attrs['title']).replace(/"/g, '\\"')}"` : '';
  state.write(`![${state.esc(String(node.attrs['alt'] ?? ''))}](${src}${title})`);
  state.closeBlock(node);
};

/** A stored image on a line of its own. */
export const ImageNode = Node.create<ImageNodeOptions>({
  name: 'image',
  group: 'block',
  atom: true,
  draggable: true,
  selectable: true,

  addOptions() {
    return { nodeView: null, runtime: null };
  },

  addAttributes() {
    return {
      src: { default: null, parseHTML: (el) => el.getAttribute('src'), renderHTML: () => ({}) },
      alt: { default: '', parseHTML: (el) => el.getAttribute('alt') ?? '' },
      title: { default: null, parseHTML: (el) => el.getAttribute('title') },
      linkId: {
        default: null,
        parseHTML: (el) => el.getAttribute('data-link-id'),
        renderHTML: (attrs) => (attrs['linkId'] ? { 'data-link-id': attrs['linkId'] } : {}),
      },
    };
  },

  parseHTML() {
    return [{ tag: 'img[src]', getAttrs: (el) => (isStoredImageSource(el.getAttribute('src')) ? null : false) }];
  },

  // The source travels as data-src so that copied HTML never makes a page load the file.
  renderHTML({ node, HTMLAttributes }) {
    return ['img', mergeAttributes(HTMLAttributes, { 'data-src': node.attrs['src'] })];
  },

  addNodeView() {
    return this.options.nodeView;
  },

  addStorage() {
    return { markdown: { serialize: serializeImage, parse: {} } };
  },
});
