import * as RadixAlertDialog from '@radix-ui/react-alert-dialog';
import { useFocusReturn } from './focus-return';
import { forwardRef, type ComponentPropsWithoutRef, type HTMLAttributes, type PointerEvent } from 'react';

export const AlertDialog = RadixAlertDialog.Root;
export const AlertDialogTrigger = RadixAlertDialog.Trigger;

export interface AlertDialogContentProps extends ComponentPropsWithoutRef<typeof RadixAlertDialog.Content> {
  /** A pointer press on the overlay; alert dialogs do not close on it by themselves. */
  onOverlayPointerDown?: (event: PointerEvent<HTMLDivElement>) => void;
}

export const AlertDialogContent = forwardRef<HTMLDivElement, AlertDialogContentProps>(function AlertDialogContent(
  { onOverlayPointerDown, className, children, onCloseAutoFocus, ...props },
  ref,
) {
  const focus = useFocusReturn(onCloseAutoFocus);
  return (
    <RadixAlertDialog.Portal>
      <RadixAlertDialog.Overlay
        data-slot="alert-dialog-overlay"
        className="kit-alert-dialog-overlay"
        onPointerDown={onOverlayPointerDown}
      />
      <RadixAlertDialog.Content
        ref={ref}
        data-slot="alert-dialog-content"
        className={className ? `kit-alert-dialog-content ${className}` : 'kit-alert-dialog-content'}
        onCloseAutoFocus={focus.handleCloseAutoFocus}
        {...props}
      >
        <focus.Capture />
        {children}
      </RadixAlertDialog.Content>
    </RadixAlertDialog.Portal>
  );
});

export function AlertDialogHeader({ className, ...props }: HTMLAttributes<HTMLDivElement>) {
  return (
    <div
      data-slot="alert-dialog-header"
      className={className ? `kit-alert-dialog-header ${className}` : 'kit-alert-dialog-header'}
      {...props}
    />
  );
}

export function AlertDialogFooter({ className, ...props }: HTMLAttributes<HTMLDivElement>) {
  return (
    <div
      data-slot="alert-dialog-footer"
      className={className ? `kit-alert-dialog-footer ${className}` : 'kit-alert-dialog-footer'}
      {...props}
    />
  );
}

export const AlertDialogTitle = forwardRef<
  HTMLHeadingElement,
  ComponentPropsWithoutRef<typeof RadixAlertDialog.Title>
>(function AlertDialogTitle({ className, ...props }, ref) {
  return (
    <RadixAlertDialog.Title
      ref={ref}
      data-slot="alert-dialog-title"
      className={className ? `kit-alert-dialog-title ${className}` : 'kit-alert-dialog-title'}
      {...props}
    />
  );
});

export const AlertDialogDescription = forwardRef<
  HTMLParagraphElement,
  ComponentPropsWithoutRef<typeof RadixAlertDialog.Description>
>(function AlertDialogDescription({ className, ...props }, ref) {
  return (
    <RadixAlertDialog.Description
      ref={ref}
      data-slot="alert-dialog-description"
      className={className ? `kit-alert-dialog-description ${className}` : 'kit-alert-dialog-description'}
      {...props}
    />
  );
});

export const AlertDialogAction = forwardRef<
  HTMLButtonElement,
  ComponentPropsWithoutRef<typeof RadixAlertDialog.Action>
>(function AlertDialogAction({ className, ...props }, ref) {
  return (
    <RadixAlertDialog.Action
      ref={ref}
      data-slot="alert-dialog-action"
      data-variant="default"
      data-size="default"
      className={className ? `kit-button ${className}` : 'kit-button'}
      {...props}
    />
  );
});

export const AlertDialogCancel = forwardRef<
  HTMLButtonElement,
  ComponentPropsWithoutRef<typeof RadixAlertDialog.Cancel>
>(function AlertDialogCancel({ className, ...props }, ref) {
  return (
    <RadixAlertDialog.Cancel
      ref={ref}
      data-slot="alert-dialog-cancel"
      data-variant="outline"
      data-size="default"
      className={className ? `kit-button ${className}` : 'kit-button'}
      {...props}
    />
  );
});
