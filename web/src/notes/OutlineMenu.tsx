import * as Popover from '@radix-ui/react-popover';
import { useState, type RefObject } from 'react';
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
  return (
    <Popover.Root open={open} onOpenChange={setOpen}>
      <Popover.Trigger asChild>
        <Button variant="ghost" size="icon-sm" aria-label="Outline">
          <OutlineIcon />
        </Button>
      </Popover.Trigger>
      <Popover.Portal>
        <Popover.Content asChild align="end" sideOffset={4}>
          <PopoverCard className="rts-outline-popover" testId="outline-popover">
            <OutlineRail
              editorRef={editorRef}
              markdownValue={markdownValue}
              onHeadingClick={onHeadingClick}
              onAfterJump={() => setOpen(false)}
            />
          </PopoverCard>
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  );
}
