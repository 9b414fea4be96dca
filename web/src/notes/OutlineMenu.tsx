import * as Popover from '../shell/kit/Popover';
import { useRef, useState, type RefObject } from 'react';
import { Button } from '../shell/kit/Button';
import { PopoverCard } from '../shell/kit/PopoverCard';
import { OutlineIcon } from '../shell/kit/icons';
import { OutlineRail, type OutlineJump } from './OutlineRail';
import type { RichTextEditorHandle } from './RichTextEditor';

export interface OutlineMenuProps {
  editorRef: RefObject<RichTextEditorHandle | null>;
  markdownValue: string;
  onHeadingClick(jump: OutlineJump): void;
}

export function OutlineMenu({ editorRef, markdownValue, onHeadingClick }: OutlineMenuProps) {
  const [open, setOpen] = useState(false);
  // After a jump the caret is in the note; focus must not go back to the button.
  const jumped = useRef(false);
  return (
    <Popover.Root open={open} onOpenChange={setOpen}>
      <Popover.Trigger asChild>
        <Button variant="ghost" size="icon-sm" aria-label="Outline">
          <OutlineIcon />
        </Button>
      </Popover.Trigger>
      <Popover.Portal>
        <Popover.Content
          asChild
          align="end"
          sideOffset={4}
          onCloseAutoFocus={(event) => {
            if (jumped.current) event.preventDefault();
            jumped.current = false;
          }}
        >
          <PopoverCard className="rts-popover rts-outline-popover" testId="outline-popover">
            <OutlineRail
              editorRef={editorRef}
              markdownValue={markdownValue}
              onHeadingClick={onHeadingClick}
              onAfterJump={() => {
                jumped.current = true;
                setOpen(false);
              }}
            />
          </PopoverCard>
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  );
}
