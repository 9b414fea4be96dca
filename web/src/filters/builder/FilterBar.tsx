import * as Popover from '../../shell/kit/Popover';
import { useState } from 'react';
import type { FilterDocument, FilterResolvers } from '../../domain/filters';
import { Button } from '../../shell/kit/Button';
import { InlineAlert } from '../../shell/kit/InlineAlert';
import { GroupRow } from './GroupRow';

export interface SaveAction {
  label: string;
  onSelect: () => void;
  testId?: string;
}

export interface FilterBarProps {
  filter: FilterDocument;
  resolvers: FilterResolvers;
  onChange: (filter: FilterDocument) => void;
  onSave: () => void;
  saveLabel?: string;
  moreSaveActions?: readonly SaveAction[];
  error?: string | null;
  emptyText?: string;
}

function MoreSaveActions({ actions }: { actions: readonly SaveAction[] }) {
  const [open, setOpen] = useState(false);
  return (
    <Popover.Root open={open} onOpenChange={setOpen}>
      <Popover.Trigger asChild>
        <Button variant="outline" size="sm" aria-label="More save actions" aria-haspopup="menu">
          ▾
        </Button>
      </Popover.Trigger>
      <Popover.Portal>
        <Popover.Content className="kit-popover-card filter-add-menu" align="end" sideOffset={4}>
          <div role="menu" aria-label="More save actions">
            {actions.map((action) => (
              <button
                key={action.label}
                type="button"
                role="menuitem"
                className="kit-dropdown-item"
                data-testid={action.testId}
                onClick={() => {
                  setOpen(false);
                  action.onSelect();
                }}
              >
                {action.label}
              </button>
            ))}
          </div>
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  );
}

/** The whole filter: its error, the root group with its nested groups, and the save controls. */
export function FilterBar({ filter, resolvers, onChange, onSave, saveLabel = 'Save filter', moreSaveActions, error, emptyText }: FilterBarProps) {
  return (
    <div className="filter-bar" data-slot="filter-bar">
      {error && <InlineAlert type="error">{error}</InlineAlert>}
      <GroupRow
        group={filter.root}
        resolvers={resolvers}
        isRoot
        emptyText={emptyText}
        onChange={(root) => onChange({ ...filter, root })}
        trailing={
          <div className="filter-save">
            <Button size="sm" onClick={onSave}>
              {saveLabel}
            </Button>
            {moreSaveActions && moreSaveActions.length > 0 && <MoreSaveActions actions={moreSaveActions} />}
          </div>
        }
      />
    </div>
  );
}
