import {
  Children,
  cloneElement,
  isValidElement,
  useCallback,
  useId,
  useLayoutEffect,
  useRef,
  useState,
  type MouseEvent,
  type ReactElement,
  type ReactNode,
  type Ref,
} from 'react';
import { focusWasLost } from '../../shell/focus-home';
import { AnchoredPopover } from './AnchoredPopover';

export const TRIGGER_REQUIRED = 'PopoverWithTrigger needs exactly one trigger element that forwards its ref';

export interface PopoverWithTriggerProps {
  trigger: ReactElement;
  ariaLabel: string;
  hasPopup?: 'dialog' | 'menu' | 'listbox' | 'true';
  fallbackWidth?: number;
  fallbackHeight?: number;
  measureKey?: readonly unknown[];
  className?: string;
  autoFocusFirst?: boolean;
  onOpenChange?: (open: boolean) => void;
  children: ReactNode | ((close: () => void) => ReactNode);
}

interface TriggerProps {
  ref?: Ref<HTMLElement>;
  onClick?: (event: MouseEvent<HTMLElement>) => void;
  'aria-label'?: string;
}

function assignRef<T>(ref: Ref<T> | undefined, value: T | null): void {
  if (typeof ref === 'function') ref(value);
  else if (ref && typeof ref === 'object') (ref as { current: T | null }).current = value;
}

export function PopoverWithTrigger({
  trigger,
  ariaLabel,
  hasPopup = 'dialog',
  fallbackWidth,
  fallbackHeight,
  measureKey,
  className,
  autoFocusFirst,
  onOpenChange,
  children,
}: PopoverWithTriggerProps) {
  if (!isValidElement(trigger) || Children.count(trigger) !== 1) throw new Error(TRIGGER_REQUIRED);
  // A grid holds thousands of these; the popover's machinery waits for the first open, then stays.
  const [shown, setShown] = useState<'never' | 'open' | 'closed'>('never');
  const open = shown === 'open';
  const triggerRef = useRef<HTMLElement | null>(null);
  const popoverId = useId();
  const props = trigger.props as TriggerProps;
  const ownRef = props.ref;

  // A plain text box has no expanded state to tell; buttons and comboboxes have.
  const [tellsExpanded, setTellsExpanded] = useState(true);
  useLayoutEffect(() => {
    const node = triggerRef.current;
    if (!node) throw new Error(TRIGGER_REQUIRED);
    setTellsExpanded(!(node instanceof HTMLInputElement || node instanceof HTMLTextAreaElement) || node.hasAttribute('role'));
  }, []);

  const setTriggerRef = useCallback(
    (node: HTMLElement | null) => {
      triggerRef.current = node;
      assignRef(ownRef, node);
    },
    [ownRef],
  );

  const close = useCallback(() => {
    setShown('closed');
    queueMicrotask(() => {
      if (focusWasLost(document.getElementById(popoverId))) triggerRef.current?.focus();
    });
    onOpenChange?.(false);
  }, [onOpenChange, popoverId]);

  const toggle = (event: MouseEvent<HTMLElement>) => {
    props.onClick?.(event);
    if (event.defaultPrevented) return;
    if (open) close();
    else {
      setShown('open');
      onOpenChange?.(true);
    }
  };

  return (
    <>
      {cloneElement(trigger as ReactElement<TriggerProps & Record<string, unknown>>, {
        ref: setTriggerRef,
        'aria-haspopup': tellsExpanded ? hasPopup : undefined,
        'aria-expanded': tellsExpanded ? open : undefined,
        'aria-controls': open ? popoverId : undefined,
        'aria-label': props['aria-label'] ?? ariaLabel,
        onClick: toggle,
      })}
      {shown !== 'never' && (
        <AnchoredPopover
          open={open}
          triggerRef={triggerRef}
          onClose={close}
          ariaLabel={ariaLabel}
          id={popoverId}
          fallbackWidth={fallbackWidth}
          fallbackHeight={fallbackHeight}
          measureKey={measureKey}
          className={className}
          autoFocusFirst={autoFocusFirst}
        >
          {typeof children === 'function' ? children(close) : children}
        </AnchoredPopover>
      )}
    </>
  );
}
