import * as RadixDialog from '@radix-ui/react-dialog';
import { useFocusReturn } from './focus-return';
import { forwardRef, type ComponentPropsWithoutRef, type HTMLAttributes } from 'react';

export const Dialog = RadixDialog.Root;
export const DialogTrigger = RadixDialog.Trigger;
export const DialogClose = RadixDialog.Close;

export interface DialogContentProps extends ComponentPropsWithoutRef<typeof RadixDialog.Content> {
  /** Draws the "✕" close button labelled "Close". */
  showCloseButton?: boolean;
  overlayClassName?: string;
}

export const DialogContent = forwardRef<HTMLDivElement, DialogContentProps>(function DialogContent(
  { showCloseButton = true, overlayClassName, className, children, onCloseAutoFocus, ...props },
  ref,
) {
  const focus = useFocusReturn(onCloseAutoFocus);
  return (
    <RadixDialog.Portal>
      <RadixDialog.Overlay
        data-slot="dialog-overlay"
        className={overlayClassName ? `kit-dialog-overlay ${overlayClassName}` : 'kit-dialog-overlay'}
      />
      <RadixDialog.Content
        ref={ref}
        data-slot="dialog-content"
        className={className ? `kit-dialog-content ${className}` : 'kit-dialog-content'}
        onCloseAutoFocus={focus.handleCloseAutoFocus}
        {...props}
      >
        <focus.Capture />
        {children}
        {showCloseButton && (
          <RadixDialog.Close data-slot="dialog-close" className="kit-dialog-close" aria-label="Close">
            <span aria-hidden="true">✕</span>
          </RadixDialog.Close>
        )}
      </RadixDialog.Content>
    </RadixDialog.Portal>
  );
});

export const DialogTitle = forwardRef<HTMLHeadingElement, ComponentPropsWithoutRef<typeof RadixDialog.Title>>(
  function DialogTitle({ className, ...props }, ref) {
    return (
      <RadixDialog.Title
        ref={ref}
        data-slot="dialog-title"
        className={className ? `kit-dialog-title ${className}` : 'kit-dialog-title'}
        {...props}
      />
    );
  },
);

export const DialogDescription = forwardRef<
  HTMLParagraphElement,
  ComponentPropsWithoutRef<typeof RadixDialog.Description>
>(function DialogDescription({ className, ...props }, ref) {
  return (
    <RadixDialog.Description
      ref={ref}
      data-slot="dialog-description"
      className={className ? `kit-dialog-description ${className}` : 'kit-dialog-description'}
      {...props}
    />
  );
});

export function DialogHeader({ className, ...props }: HTMLAttributes<HTMLDivElement>) {
  return <div data-slot="dialog-header" className={className ? `kit-dialog-header ${className}` : 'kit-dialog-header'} {...props} />;
}

export function DialogFooter({ className, ...props }: HTMLAttributes<HTMLDivElement>) {
  return <div data-slot="dialog-footer" className={className ? `kit-dialog-footer ${className}` : 'kit-dialog-footer'} {...props} />;
}
