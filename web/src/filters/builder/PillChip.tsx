import * as Popover from '../../shell/kit/Popover';
import { forwardRef, useRef, useState } from 'react';
import type { Pill } from '../../domain/filters';
import { focusWasLost } from '../../shell/focus-home';
import { Sheet, SheetContent, SheetTitle } from '../../shell/kit/Sheet';
import { useLayoutMode } from '../../shell/layout/layout-mode';
import { editorLabel, PillEditor } from './PillEditors';
import { hasEditor, hasValue } from './pill-text';

export interface PillChipProps {
  pill: Pill;
  text: string;
  openAtOnce: boolean;
  onChange: (pill: Pill) => void;
  onFlip: () => void;
  /** `byKeyboard` tells a removal made with the keyboard, after which focus is placed anew. */
  onRemove: (byKeyboard: boolean) => void;
}

/** One condition: its polarity toggle, its body that opens the editor, and its remove button. */
export const PillChip = forwardRef<HTMLButtonElement, PillChipProps>(function PillChip(
  { pill, text, openAtOnce, onChange, onFlip, onRemove },
  toggleRef,
) {
  const editable = hasEditor(pill.kind);
  const [open, setOpen] = useState(openAtOnce && editable);
  const compact = useLayoutMode() === 'compact';
  const negated = pill.polarity === 'exclude';
  const word = negated ? 'not' : 'is';
  const label = editorLabel(pill);
  const bodyRef = useRef<HTMLButtonElement>(null);
  // Focus comes back to the chip, whatever had it when the editor opened.
  const returnFocus = (event: Event) => {
    event.preventDefault();
    if (focusWasLost()) bodyRef.current?.focus();
  };

  const setEditorOpen = (next: boolean) => {
    setOpen(next);
    // A pill that never got its value would filter on nothing: it goes with its editor.
    if (!next && !hasValue(pill)) onRemove(false);
  };

  const editor = (
    <PillEditor
      pill={pill}
      onConfirm={(next) => {
        onChange(next);
        setOpen(false);
      }}
      onCancel={() => setEditorOpen(false)}
    />
  );

  const chip = (
    <div role="group" aria-label={`Filter pill group: ${text}`} className="filter-pill" data-polarity={pill.polarity}>
      <button
        ref={toggleRef}
        type="button"
        className="filter-pill-polarity"
        aria-label={negated ? 'Polarity: not. Click to set is.' : 'Polarity: is. Click to set not.'}
        onClick={onFlip}
      >
        {word}
      </button>
      <button
        ref={bodyRef}
        type="button"
        className="filter-pill-body"
        aria-label={`Filter pill: ${word} ${text}. Press Enter to edit.`}
        aria-haspopup={editable ? 'dialog' : undefined}
        aria-expanded={editable ? open : undefined}
        onClick={() => editable && setOpen(true)}
        onContextMenu={(event) => {
          event.preventDefault();
          onFlip();
        }}
      >
        {text}
      </button>
      <button
        type="button"
        className="filter-pill-remove"
        aria-label={`Remove pill ${text}`}
        onClick={(event) => onRemove(event.detail === 0)}
      >
        ×
      </button>
    </div>
  );

  if (!editable) return chip;
  if (compact) {
    return (
      <>
        {chip}
        <Sheet open={open} onOpenChange={setEditorOpen}>
          <SheetContent side="bottom" aria-describedby={undefined} aria-label={label} onCloseAutoFocus={returnFocus}>
            <SheetTitle>{label}</SheetTitle>
            {editor}
          </SheetContent>
        </Sheet>
      </>
    );
  }
  return (
    <Popover.Root open={open} onOpenChange={setEditorOpen}>
      <Popover.Anchor asChild>{chip}</Popover.Anchor>
      <Popover.Portal>
        <Popover.Content
          role="dialog"
          aria-label={label}
          className="kit-popover-card filter-pill-editor"
          align="start"
          sideOffset={4}
          onCloseAutoFocus={returnFocus}
        >
          {editor}
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  );
});
