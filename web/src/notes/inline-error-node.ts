import { Node } from '@tiptap/core';

export const DEFAULT_PASTE_ERROR = 'Paste failed';

/** A failed paste shown in place; it has no stored form and goes with the next save. */
export const InlineErrorNode = Node.create({
  name: 'inlineError',
  group: 'block',
  atom: true,
  selectable: false,
  draggable: false,

  addAttributes() {
    return { message: { default: DEFAULT_PASTE_ERROR, rendered: false } };
  },

  parseHTML() {
    return [];
  },

  renderHTML({ node }) {
    return ['div', { role: 'alert', class: 'rte-inline-error', 'data-slot': 'rte-inline-error' }, String(node.attrs['message'])];
  },

  addStorage() {
    return { markdown: { serialize: () => {}, parse: {} } };
  },
});
