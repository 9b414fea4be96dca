import * as RadixPopover from '@radix-ui/react-popover';
import { forwardRef, useCallback, type ComponentPropsWithoutRef } from 'react';
import { focusWasLost } from '../focus-home';

export const Root = RadixPopover.Root;
export const Trigger = RadixPopover.Trigger;
export const Anchor = RadixPopover.Anchor;
export const Portal = RadixPopover.Portal;

/** Radix's popover content, whose return of focus to the trigger on close keeps to the focus rule. */
export const Content = forwardRef<HTMLDivElement, ComponentPropsWithoutRef<typeof RadixPopover.Content>>(function Content(
  { onCloseAutoFocus, ...props },
  ref,
) {
  const handleCloseAutoFocus = useCallback(
    (event: Event) => {
      onCloseAutoFocus?.(event);
      // The return comes a task after the close; a control focused in between keeps focus.
      if (!event.defaultPrevented && !focusWasLost()) event.preventDefault();
    },
    [onCloseAutoFocus],
  );
  return <RadixPopover.Content ref={ref} onCloseAutoFocus={handleCloseAutoFocus} {...props} />;
});
