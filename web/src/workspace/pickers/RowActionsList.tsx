import { DropdownDivider, DropdownItem } from '../../shell/kit/PopoverCard';
import type { StatusRequest } from '../rows/row-operation';
import { PickerMenu } from './PickerMenu';
import { statusEntries, type RowActionTask } from './row-actions';

export interface RowActionsListProps {
  task: RowActionTask;
  onStatusRequest: (request: StatusRequest) => void;
  /** Closes the surrounding popover. */
  onDone: () => void;
}

/** The row's other statuses, then "Delete". */
export function RowActionsList({ task, onStatusRequest, onDone }: RowActionsListProps) {
  const send = (request: StatusRequest) => {
    onDone();
    onStatusRequest(request);
  };
  return (
    <PickerMenu ariaLabel={`Row actions for ${task.title}`}>
      {statusEntries(task).map((entry) => (
        <DropdownItem key={entry.label} onClick={() => send(entry.request)}>
          {entry.label}
        </DropdownItem>
      ))}
      <DropdownDivider />
      <DropdownItem variant="destructive" onClick={() => send({ kind: 'delete' })}>
        Delete
      </DropdownItem>
    </PickerMenu>
  );
}
