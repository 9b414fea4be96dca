import { forwardRef, type ButtonHTMLAttributes, type HTMLAttributes } from 'react';

export type CellButtonVariant = 'default' | 'primary' | 'entity' | 'pill';

interface CellMarks {
  /** The column id this cell belongs to. */
  cell: string;
  variant?: CellButtonVariant;
  testId?: string;
  /** The entity's colour, for the "entity" variant's border. */
  entityColor?: string;
}

export type CellButtonProps = CellMarks & ButtonHTMLAttributes<HTMLButtonElement>;

function marks({ cell, variant = 'default', testId, entityColor }: CellMarks) {
  return {
    'data-cell': cell,
    'data-testid': testId ?? `${cell}-cell`,
    'data-display': 'true',
    'data-variant': variant,
    style: entityColor ? { borderColor: entityColor } : undefined,
  };
}

export const CellButton = forwardRef<HTMLButtonElement, CellButtonProps>(function CellButton(
  { cell, variant, testId, entityColor, className, type, style, ...props },
  ref,
) {
  const m = marks({ cell, variant, testId, entityColor });
  return (
    <button
      ref={ref}
      type={type ?? 'button'}
      data-slot="cell-button"
      {...m}
      style={{ ...m.style, ...style }}
      className={className ? `kit-cell-button ${className}` : 'kit-cell-button'}
      {...props}
    />
  );
});

export type StaticCellProps = CellMarks & HTMLAttributes<HTMLDivElement>;

/** The read-only form: focusable, but not a button. */
export const StaticCell = forwardRef<HTMLDivElement, StaticCellProps>(function StaticCell(
  { cell, variant, testId, entityColor, className, style, ...props },
  ref,
) {
  const m = marks({ cell, variant, testId, entityColor });
  return (
    <div
      ref={ref}
      tabIndex={0}
      data-slot="cell-static"
      {...m}
      style={{ ...m.style, ...style }}
      className={className ? `kit-cell-button kit-cell-static ${className}` : 'kit-cell-button kit-cell-static'}
      {...props}
    />
  );
});
