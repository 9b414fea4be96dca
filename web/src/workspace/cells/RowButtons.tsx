import { forwardRef, type MouseEvent, type ReactNode } from 'react';
import { Button, type ButtonSize } from '../../shell/kit/Button';
import { Tooltip, TooltipContent, TooltipTrigger } from '../../shell/kit/Tooltip';
import { navigateTo } from '../../shell/navigation/navigation-store';
import { EyeIcon } from './cell-icons';

export interface CellIconButtonProps {
  onClick: (event: MouseEvent<HTMLButtonElement>) => void;
  ariaLabel: string;
  tooltip?: string;
  dataCell: string;
  testId?: string;
  dataAffordance?: string;
  size?: ButtonSize;
  disabled?: boolean;
  children: ReactNode;
}

export const CellIconButton = forwardRef<HTMLButtonElement, CellIconButtonProps>(function CellIconButton(
  { onClick, ariaLabel, tooltip, dataCell, testId, dataAffordance, size = 'icon-sm', disabled, children },
  ref,
) {
  const button = (
    <Button
      ref={ref}
      variant="ghost"
      size={size}
      aria-label={ariaLabel}
      data-cell={dataCell}
      data-testid={testId ?? `${dataCell}-cell`}
      data-affordance={dataAffordance}
      disabled={disabled}
      onClick={(event) => {
        event.stopPropagation();
        onClick(event);
      }}
    >
      {children}
    </Button>
  );
  if (!tooltip) return button;
  return (
    <Tooltip>
      <TooltipTrigger asChild>{button}</TooltipTrigger>
      <TooltipContent>{tooltip}</TooltipContent>
    </Tooltip>
  );
});

export function ViewDetailsButton({ taskId, ariaLabel, isGhost = false }: { taskId: string; ariaLabel?: string; isGhost?: boolean }) {
  if (isGhost) return <span className="cell-placeholder" data-cell="eye" />;
  return (
    <CellIconButton dataCell="eye" ariaLabel={ariaLabel ?? 'View details'} tooltip="View details" onClick={() => navigateTo('task', taskId)}>
      <EyeIcon />
    </CellIconButton>
  );
}
