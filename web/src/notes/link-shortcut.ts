import { Extension } from '@tiptap/core';
import type { EditorRuntime } from './editor-runtime';
import { isAllowedLinkUrl, LINK_REFUSED_ANNOUNCEMENT } from './link-policy';

export interface LinkShortcutOptions {
  runtime: EditorRuntime | null;
}

/** Ctrl+K links the selection; without a selection the key belongs to the rest of the interface. */
export const LinkShortcut = Extension.create<LinkShortcutOptions>({
  name: 'linkShortcut',

  addOptions() {
    return { runtime: null };
  },

  addKeyboardShortcuts() {
    return {
      'Mod-k': () => {
        const { runtime } = this.options;
        if (!runtime || this.editor.state.selection.empty) return false;
        const answer = runtime.promptForLink()?.trim() ?? '';
        if (!answer) return true;
        if (!isAllowedLinkUrl(answer)) {
          runtime.announce(LINK_REFUSED_ANNOUNCEMENT);
          return true;
        }
        this.editor.chain().focus().setLink({ href: answer }).run();
        return true;
      },
    };
  },
});
