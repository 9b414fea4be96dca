import { forwardRef, type ButtonHTMLAttributes, type HTMLAttributes, type ReactNode } from 'react';

export interface PopoverCardProps extends Omit<HTMLAttributes<HTMLDivElement>, 'role'> {
  header?: ReactNode;
  headerBorder?: boolean;
  role?: string;
  testId?: string;
}

export const PopoverCard = forwardRef<HTMLDivElement, PopoverCardProps>(function PopoverCard(
  { header, headerBorder = true, role, testId, className, children, ...props },
  ref,
) {
  return (
    <div
      ref={ref}
      role={role}
      data-slot="popover-card"
      data-testid={testId}
      className={className ? `kit-popover-card ${className}` : 'kit-popover-card'}
      {...props}
    >
      {header !== undefined && (
        <div data-slot="popover-card-header" data-border={headerBorder} className="kit-popover-card-header">
          {header}
        </div>
      )}
      {children}
    </div>
  );
});

export interface DropdownItemProps extends Omit<ButtonHTMLAttributes<HTMLButtonElement>, 'role'> {
  selected?: boolean;
  variant?: 'default' | 'destructive';
  role?: string;
}

export const DropdownItem = forwardRef<HTMLButtonElement, DropdownItemProps>(function DropdownItem(
  { selected = false, disabled = false, variant = 'default', role = 'menuitem', className, type, ...props },
  ref,
) {
  return (
    <button
      ref={ref}
      type={type ?? 'button'}
      role={role}
      disabled={disabled}
      aria-selected={role === 'option' ? selected : undefined}
      aria-current={role !== 'option' && selected ? 'true' : undefined}
      data-slot="dropdown-item"
      data-selected={selected || undefined}
      data-variant={variant}
      className={className ? `kit-dropdown-item ${className}` : 'kit-dropdown-item'}
      {...props}
    />
  );
});

/** The thin rule between groups of rows. */
export function DropdownDivider() {
  return <div role="separator" data-slot="dropdown-divider" className="kit-dropdown-divider" />;
}
