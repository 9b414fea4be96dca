import type { Editor } from '@tiptap/core';
import { useEffect, useState } from 'react';
import { createPortal } from 'react-dom';
import { useLayoutMode } from '../shell/layout/layout-mode';
import { applySlashItem, slashMenuKey, type SlashMenuState } from './slash-menu-plugin';

interface Placement {
  top: number;
  left: number;
}

function useSlashMenuState(editor: Editor): SlashMenuState | null {
  const [menu, setMenu] = useState<SlashMenuState | null>(() => slashMenuKey.getState(editor.state) ?? null);
  useEffect(() => {
    const update = (): void => setMenu(slashMenuKey.getState(editor.state) ?? null);
    editor.on('transaction', update);
    return () => {
      editor.off('transaction', update);
    };
  }, [editor]);
  return menu;
}

/** Below the caret, towards the start of the line, kept inside the window. */
function placeAtCaret(editor: Editor, from: number): Placement {
  const caret = editor.view.coordsAtPos(from);
  const menuWidth = 240;
  const left = Math.max(8, Math.min(caret.left, window.innerWidth - menuWidth - 8));
  return { top: caret.bottom + 4, left };
}

export function SlashMenuPopup({ editor, listboxId }: { editor: Editor; listboxId: string }) {
  const menu = useSlashMenuState(editor);
  const compact = useLayoutMode() === 'compact';
  if (!menu?.active || editor.isDestroyed) return null;
  const placement = compact ? null : placeAtCaret(editor, menu.from);
  return createPortal(
    <div
      className="rte-slash-menu kit-popover-card"
      data-slot="rte-slash-menu"
      data-layout={compact ? 'sheet' : 'caret'}
      style={placement ? { top: placement.top, left: placement.left } : undefined}
    >
      {menu.items.length === 0 ? (
        <div className="rte-slash-empty" role="status">
          No matches
        </div>
      ) : (
        <div id={listboxId} role="listbox" aria-label="Blocks">
          {menu.items.map((item, index) => (
            <div
              key={item.id}
              id={`${listboxId}-${index}`}
              role="option"
              aria-selected={index === menu.index}
              className="rte-slash-option"
              data-highlighted={index === menu.index || undefined}
              onMouseDown={(event) => {
                event.preventDefault();
                applySlashItem(editor, menu, item);
              }}
            >
              {item.label}
            </div>
          ))}
        </div>
      )}
    </div>,
    document.body,
  );
}
