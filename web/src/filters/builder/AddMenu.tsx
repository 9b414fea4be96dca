import * as Popover from '../../shell/kit/Popover';
import { forwardRef, useRef, useState, type KeyboardEvent } from 'react';
import { ADD_MENU_ENTRIES, hasEditor, type AddMenuEntry } from './pill-text';

/** "+ Add" and its menu of pill kinds; choosing an entry closes the menu. */
export const AddMenu = forwardRef<HTMLButtonElement, { onChoose: (entry: AddMenuEntry) => void }>(function AddMenu(
  { onChoose },
  ref,
) {
  const [open, setOpen] = useState(false);
  // A pill whose editor opens takes the focus; handing it back to "+ Add" would close that editor.
  const editorOpens = useRef(false);
  const onMenuKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const items = [...event.currentTarget.querySelectorAll<HTMLButtonElement>('[role="menuitem"]')];
    const at = items.indexOf(document.activeElement as HTMLButtonElement);
    const move = (index: number) => {
      event.preventDefault();
      items[(index + items.length) % items.length]?.focus();
    };
    if (event.key === 'ArrowDown') move(at + 1);
    else if (event.key === 'ArrowUp') move(at - 1);
    else if (event.key === 'Home') move(0);
    else if (event.key === 'End') move(items.length - 1);
  };
  return (
    <Popover.Root open={open} onOpenChange={setOpen}>
      <Popover.Trigger asChild>
        <button ref={ref} type="button" className="kit-button filter-add" data-variant="ghost" data-size="sm" aria-haspopup="menu">
          + Add
        </button>
      </Popover.Trigger>
      <Popover.Portal>
        <Popover.Content
          className="kit-popover-card filter-add-menu"
          align="start"
          sideOffset={4}
          onCloseAutoFocus={(event) => {
            if (editorOpens.current) event.preventDefault();
            editorOpens.current = false;
          }}
        >
          <div role="menu" aria-label="Pick a filter kind to add" onKeyDown={onMenuKeyDown}>
            {ADD_MENU_ENTRIES.map((entry) => (
              <button
                key={entry.label}
                type="button"
                role="menuitem"
                className="kit-dropdown-item"
                onClick={() => {
                  editorOpens.current = entry.pill !== null && hasEditor(entry.pill.kind);
                  setOpen(false);
                  onChoose(entry);
                }}
              >
                {entry.label}
              </button>
            ))}
          </div>
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  );
});
