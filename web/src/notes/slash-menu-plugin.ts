import { Extension, type Editor } from '@tiptap/core';
import { Plugin, PluginKey, type EditorState, type Transaction } from '@tiptap/pm/state';
import { matchSlashItems, SLASH_MENU_ITEMS, type SlashMenuItem } from './slash-items';

export interface SlashMenuState {
  active: boolean;
  /** Range of the typed "/" and query. */
  from: number;
  to: number;
  query: string;
  index: number;
  items: SlashMenuItem[];
  /** Where Escape closed the menu; it stays closed for that "/" until it is typed again. */
  dismissedAt: number | null;
}

type SlashMeta = { kind: 'move'; delta: number } | { kind: 'dismiss' };

export const slashMenuKey = new PluginKey<SlashMenuState>('slashMenu');

export const SLASH_LISTBOX_ID_PREFIX = 'rte-slash-menu-';

const CLOSED: SlashMenuState = { active: false, from: 0, to: 0, query: '', index: 0, items: [], dismissedAt: null };

/** The "/" command before the caret: at the start of a block or after white space, no blanks after it. */
function findCommand(state: EditorState): { from: number; query: string } | null {
  const { selection } = state;
  if (!selection.empty) return null;
  const $from = selection.$from;
  // No slash menu inside code, where a slash is just text.
  if (!$from.parent.isTextblock || $from.parent.type.name === 'codeBlock') return null;
  const before = $from.parent.textBetween(0, $from.parentOffset, undefined, '\ufffc');
  const match = /(?:^|\s)\/(\S*)$/.exec(before);
  if (!match) return null;
  const query = match[1] ?? '';
  return { from: $from.pos - query.length - 1, query };
}

function nextState(tr: Transaction, previous: SlashMenuState, state: EditorState, items: readonly SlashMenuItem[]): SlashMenuState {
  const meta = tr.getMeta(slashMenuKey) as SlashMeta | undefined;
  if (meta?.kind === 'move' && previous.active) {
    const last = Math.max(previous.items.length - 1, 0);
    return { ...previous, index: Math.min(Math.max(previous.index + meta.delta, 0), last) };
  }
  const command = findCommand(state);
  if (!command) return CLOSED;
  if (meta?.kind === 'dismiss') return { ...CLOSED, dismissedAt: command.from };
  const dismissedAt = previous.dismissedAt !== null ? tr.mapping.map(previous.dismissedAt) : null;
  if (dismissedAt === command.from) return { ...CLOSED, dismissedAt };
  const matches = matchSlashItems(command.query, items);
  const index = previous.active ? Math.min(previous.index, Math.max(matches.length - 1, 0)) : 0;
  return {
    active: true,
    from: command.from,
    to: state.selection.from,
    query: command.query,
    index,
    items: matches,
    dismissedAt: null,
  };
}

export function applySlashItem(editor: Editor, menu: SlashMenuState, item: SlashMenuItem): void {
  item.apply(editor.chain().focus().deleteRange({ from: menu.from, to: menu.to })).run();
}

export interface SlashMenuOptions {
  /** The editor's own id, so the list box and its rows get ids of their own. */
  listboxId: string;
  items: readonly SlashMenuItem[];
}

export const SlashMenu = Extension.create<SlashMenuOptions>({
  name: 'slashMenu',

  addOptions() {
    return { listboxId: `${SLASH_LISTBOX_ID_PREFIX}0`, items: SLASH_MENU_ITEMS };
  },

  addProseMirrorPlugins() {
    const editor = this.editor;
    const { items, listboxId } = this.options;
    return [
      new Plugin<SlashMenuState>({
        key: slashMenuKey,
        state: {
          init: () => CLOSED,
          apply: (tr, previous, _old, state) => nextState(tr, previous, state, items),
        },
        props: {
          attributes(state): Record<string, string> {
            const menu = slashMenuKey.getState(state);
            if (!menu?.active) return {};
            const attrs: Record<string, string> = { 'aria-controls': listboxId };
            if (menu.items.length > 0) attrs['aria-activedescendant'] = `${listboxId}-${menu.index}`;
            return attrs;
          },
          handleKeyDown(view, event) {
            const menu = slashMenuKey.getState(view.state);
            if (!menu?.active) return false;
            const move = (delta: number): true => {
              view.dispatch(view.state.tr.setMeta(slashMenuKey, { kind: 'move', delta } satisfies SlashMeta));
              return true;
            };
            if (event.key === 'ArrowDown') return move(1);
            if (event.key === 'ArrowUp') return move(-1);
            if (event.key === 'Escape') {
              view.dispatch(view.state.tr.setMeta(slashMenuKey, { kind: 'dismiss' } satisfies SlashMeta));
              return true;
            }
            if (event.key === 'Enter') {
              const item = menu.items[menu.index];
              if (!item) return false;
              applySlashItem(editor, menu, item);
              return true;
            }
            return false;
          },
        },
      }),
    ];
  },
});
