import { forwardRef, type ButtonHTMLAttributes, type MouseEvent, type ReactNode } from 'react';
import { Button, type ButtonSize } from '../../shell/kit/Button';
import { useHoverTooltip } from '../../shell/kit/hover-tooltip';
import { navigateTo } from '../../shell/navigation/navigation-store';
import { triggerRefresh } from '../../shell/notices/refresh-store';
import { BoxEmptyIcon, BoxFilledIcon, EyeIcon, GripIcon, RemoveIcon, RestoreIcon } from './cell-icons';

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
  const tip = useHoverTooltip(tooltip);
  return (
    <>
      <Button
        ref={ref}
        variant="ghost"
        size={size}
        aria-label={ariaLabel}
        data-cell={dataCell}
        data-testid={testId ?? `${dataCell}-cell`}
        data-affordance={dataAffordance}
        disabled={disabled}
        {...tip.triggerProps}
        onClick={(event) => {
          event.stopPropagation();
          tip.close();
          onClick(event);
        }}
      >
        {children}
      </Button>
      {tip.tooltip}
    </>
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

export function RemoveFromTodayButton({ title, onRemove }: { title?: string; onRemove: () => void | Promise<void> }) {
  return (
    <CellIconButton
      dataCell="dismiss"
      ariaLabel={title ? `Remove ${title} from today` : 'Remove from today'}
      tooltip="Remove from today"
      onClick={() => void onRemove()}
    >
      <RemoveIcon />
    </CellIconButton>
  );
}

export function RowRestoreButton({ title, isGhost = false, onRestore }: { title: string; isGhost?: boolean; onRestore: () => void | Promise<void> }) {
  if (isGhost) return null;
  return (
    <CellIconButton
      dataCell="restore"
      ariaLabel={`Restore ${title}`}
      tooltip="Restore to project"
      onClick={async () => {
        try {
          await onRestore();
        } finally {
          triggerRefresh();
        }
      }}
    >
      <RestoreIcon />
    </CellIconButton>
  );
}

/** Takes the drag library's listeners and attributes as plain button props. */
export const DragHandle = forwardRef<HTMLButtonElement, ButtonHTMLAttributes<HTMLButtonElement>>(function DragHandle(props, ref) {
  return (
    <button
      ref={ref}
      type="button"
      className="drag-handle"
      data-cell="drag"
      data-drag-handle="true"
      aria-label="Drag to reorder, or press Enter to start keyboard reorder"
      style={{ cursor: 'grab', touchAction: 'none' }}
      {...props}
    >
      <GripIcon />
    </button>
  );
});

export function RowSelectBox({ title, selected, onToggle }: { title: string; selected: boolean; onToggle: () => void }) {
  return (
    <button
      type="button"
      role="checkbox"
      aria-checked={selected}
      aria-label={`Select ${title}`}
      className="row-select-box"
      data-cell="select"
      onClick={(event) => {
        event.stopPropagation();
        onToggle();
      }}
    >
      {selected ? <BoxFilledIcon /> : <BoxEmptyIcon />}
    </button>
  );
}
