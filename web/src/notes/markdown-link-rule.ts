import { Extension, InputRule } from '@tiptap/core';
import { isAllowedLinkUrl } from './link-policy';

/** "[label](address)" typed at the caret becomes the label linked to the address. */
export const MarkdownLinkInputRule = Extension.create({
  name: 'markdownLinkInputRule',

  addInputRules() {
    const linkType = this.editor.schema.marks['link'];
    if (!linkType) return [];
    return [
      new InputRule({
        find: /\[([^\]]+)\]\(([^)\s]+)\)$/,
        handler: ({ state, range, match }) => {
          const [, label, address] = match;
          if (!label || !address || !isAllowedLinkUrl(address)) return null;
          state.tr.replaceWith(range.from, range.to, state.schema.text(label, [linkType.create({ href: address })]));
          state.tr.removeStoredMark(linkType);
          state.tr.setMeta('preventAutolink', true);
          return undefined;
        },
      }),
    ];
  },
});
