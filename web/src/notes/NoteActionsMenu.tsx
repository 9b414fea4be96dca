import * as Popover from '../shell/kit/Popover';
import { useRef, useState, type KeyboardEvent } from 'react';
import { Button } from '../shell/kit/Button';
import { DropdownItem, PopoverCard } from '../shell/kit/PopoverCard';
import { showErrorToast } from '../shell/notices/toast-store';
import { MoreIcon } from '../shell/kit/icons';

export interface NoteAction {
  label: string;
  failureToast: string;
  run(): Promise<void>;
}

export interface NoteActionsMenuProps {
  actions: readonly NoteAction[];
  /** Runs before every action, so the action sees what was just typed. */
  beforeAction(): Promise<void>;
}

/** "More actions": copy, download and print of the note. */
export function NoteActionsMenu({ actions, beforeAction }: NoteActionsMenuProps) {
  const [open, setOpen] = useState(false);
  const itemsRef = useRef<(HTMLButtonElement | null)[]>([]);

  const choose = async (action: NoteAction): Promise<void> => {
    try {
      await beforeAction();
      await action.run();
    } catch {
      showErrorToast(action.failureToast);
    } finally {
      setOpen(false);
    }
  };

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>): void => {
    const items = itemsRef.current.filter((item): item is HTMLButtonElement => item !== null);
    const at = items.indexOf(document.activeElement as HTMLButtonElement);
    const step = event.key === 'ArrowDown' ? 1 : event.key === 'ArrowUp' ? -1 : 0;
    if (event.key === 'Home') items[0]?.focus();
    else if (event.key === 'End') items[items.length - 1]?.focus();
    else if (step !== 0) items[(at + step + items.length) % items.length]?.focus();
    else return;
    event.preventDefault();
  };

  return (
    <Popover.Root open={open} onOpenChange={setOpen}>
      <Popover.Trigger asChild>
        <Button variant="ghost" size="icon-sm" aria-label="More actions" aria-haspopup="menu">
          <MoreIcon />
        </Button>
      </Popover.Trigger>
      <Popover.Portal>
        <Popover.Content asChild align="end" sideOffset={4}>
          <PopoverCard className="rts-popover" role="menu" aria-label="More actions" testId="note-actions-menu" onKeyDown={onKeyDown} onPointerLeave={() => setOpen(false)}>
            {actions.map((action, index) => (
              <DropdownItem
                key={action.label}
                ref={(element) => {
                  itemsRef.current[index] = element;
                }}
                onClick={() => void choose(action)}
              >
                {action.label}
              </DropdownItem>
            ))}
          </PopoverCard>
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  );
}
