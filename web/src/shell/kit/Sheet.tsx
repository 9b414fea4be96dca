import * as RadixDialog from '@radix-ui/react-dialog';
import { useFocusReturn } from './focus-return';
import { forwardRef, type ComponentPropsWithoutRef, type HTMLAttributes } from 'react';

export const Sheet = RadixDialog.Root;
export const SheetTrigger = RadixDialog.Trigger;
export const SheetClose = RadixDialog.Close;

export type SheetSide = 'right' | 'left' | 'top' | 'bottom';

export interface SheetContentProps extends ComponentPropsWithoutRef<typeof RadixDialog.Content> {
  side?: SheetSide;
  showCloseButton?: boolean;
}

export const SheetContent = forwardRef<HTMLDivElement, SheetContentProps>(function SheetContent(
  { side = 'right', showCloseButton = true, className, children, onCloseAutoFocus, ...props },
  ref,
) {
  const focus = useFocusReturn(onCloseAutoFocus);
  return (
    <RadixDialog.Portal>
      <RadixDialog.Overlay data-slot="sheet-overlay" className="kit-sheet-overlay" />
      <RadixDialog.Content
        ref={ref}
        data-slot="sheet-content"
        data-side={side}
        className={className ? `kit-sheet-content ${className}` : 'kit-sheet-content'}
        onCloseAutoFocus={focus.handleCloseAutoFocus}
        {...props}
      >
        <focus.Capture />
        {children}
        {showCloseButton && (
          <RadixDialog.Close data-slot="sheet-close" className="kit-sheet-close" aria-label="Close">
            <span aria-hidden="true">✕</span>
          </RadixDialog.Close>
        )}
      </RadixDialog.Content>
    </RadixDialog.Portal>
  );
});

export function SheetHeader({ className, ...props }: HTMLAttributes<HTMLDivElement>) {
  return <div data-slot="sheet-header" className={className ? `kit-sheet-header ${className}` : 'kit-sheet-header'} {...props} />;
}

export function SheetFooter({ className, ...props }: HTMLAttributes<HTMLDivElement>) {
  return <div data-slot="sheet-footer" className={className ? `kit-sheet-footer ${className}` : 'kit-sheet-footer'} {...props} />;
}

export const SheetTitle = forwardRef<HTMLHeadingElement, ComponentPropsWithoutRef<typeof RadixDialog.Title>>(
  function SheetTitle({ className, ...props }, ref) {
    return (
      <RadixDialog.Title
        ref={ref}
        data-slot="sheet-title"
        className={className ? `kit-sheet-title ${className}` : 'kit-sheet-title'}
        {...props}
      />
    );
  },
);

export const SheetDescription = forwardRef<
  HTMLParagraphElement,
  ComponentPropsWithoutRef<typeof RadixDialog.Description>
>(function SheetDescription({ className, ...props }, ref) {
  return (
    <RadixDialog.Description
      ref={ref}
      data-slot="sheet-description"
      className={className ? `kit-sheet-description ${className}` : 'kit-sheet-description'}
      {...props}
    />
  );
});
