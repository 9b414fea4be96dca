import { useCallback, useLayoutEffect, useRef } from 'react';
import { focusView, focusWasLost, viewSerial } from '../focus-home';

/**
 * Radix returns focus to a dialog's Trigger, and to nothing when a dialog is opened from code.
 * This returns it to whatever had focus when the dialog opened, as the user expects.
 */
export function useFocusReturn(onCloseAutoFocus?: (event: Event) => void) {
  const returnTo = useRef<HTMLElement | null>(null);
  const openedAt = useRef(0);

  /** Rendered inside the content, so it mounts when the dialog opens, before focus moves in. */
  const Capture = useCallback(function FocusCapture() {
    useLayoutEffect(() => {
      const active = document.activeElement;
      returnTo.current = active instanceof HTMLElement && active !== document.body ? active : null;
      openedAt.current = viewSerial();
    }, []);
    return null;
  }, []);

  const handleCloseAutoFocus = useCallback(
    (event: Event) => {
      onCloseAutoFocus?.(event);
      if (event.defaultPrevented) return;
      event.preventDefault();
      const target = returnTo.current;
      returnTo.current = null;
      // Radix fires this a task after the close; a control focused in between keeps focus.
      if (!focusWasLost()) return;
      // A command that changed the view sends focus on to the new view, not back to the old one.
      if (viewSerial() !== openedAt.current && focusView()) return;
      if (target?.isConnected) target.focus();
    },
    [onCloseAutoFocus],
  );

  return { Capture, handleCloseAutoFocus };
}
