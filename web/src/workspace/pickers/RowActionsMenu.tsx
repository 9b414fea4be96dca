import { tooltipFor } from '../../shell/kit/Tooltip';
import { MoreIcon } from '../../shell/kit/icons';
import type { LayoutMode } from '../../shell/layout/layout-mode';
import { CellIconButton } from '../cells/RowButtons';
import { PopoverWithTrigger } from '../popover/PopoverWithTrigger';
import type { StatusRequest } from '../rows/row-operation';
import { rowActionsLabel, type RowActionTask } from './row-actions';
import { RowActionsList } from './RowActionsList';

export interface RowActionsMenuProps {
  task: RowActionTask;
  onStatusRequest: (request: StatusRequest) => void;
  isGhost?: boolean;
  /** Read once by the screen, not by every row. */
  layoutMode: LayoutMode;
}

/** The row's chevron: the other statuses and "Delete". Ghost rows have none. */
export function RowActionsMenu({ task, onStatusRequest, isGhost = false, layoutMode }: RowActionsMenuProps) {
  if (isGhost) return <span className="cell-placeholder" data-cell="chevron" />;
  const trigger = (
    <CellIconButton
      dataCell="chevron"
      testId="row-actions-cell"
      ariaLabel={rowActionsLabel(task)}
      tooltip={tooltipFor('row-actions', 'Task actions', layoutMode)}
      onClick={() => {}}
    >
      <MoreIcon />
    </CellIconButton>
  );
  return (
    <PopoverWithTrigger trigger={trigger} ariaLabel={`Row actions for ${task.title}`} hasPopup="menu">
      {(close) => <RowActionsList task={task} onStatusRequest={onStatusRequest} onDone={close} />}
    </PopoverWithTrigger>
  );
}
